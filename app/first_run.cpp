/*
 * Shows the start-up messages, using settings keys to remember what has already been shown. Each
 * key is written before its message opens, so a run that ends during the dialog does not ask
 * again.
 */
#include "app/first_run.h"

#include "app/desktop_shortcut.h"
#include "app/settings_keys.h"
#include "app/settings_store.h"
#include "platform/dialogs.h"

#include <QCoreApplication>
#include <QFileInfo>

void OfferDesktopShortcut()
{
    // Any stored text counts as offered, even the "0" written below. An existing launcher also
    // ends the routine, but without writing the key, so deleting that launcher later brings the
    // offer back. Both early returns skip the statement too.
    if (!ReadSetting(SettingKey::ShortcutOffered).isEmpty()) return;
    if (QFileInfo::exists(DesktopShortcutPath())) return;
    WriteSetting(SettingKey::ShortcutOffered, QStringLiteral("0"));
    Beep();
    if (ShowMessage(QStringLiteral("是否为 【Pelora】 创建桌面快捷方式？"), MbOkCancel) == 0) {
        if (!CreateDesktopShortcut(QCoreApplication::applicationFilePath(), QStringLiteral("NorvanePC")))
            ShowMessage(QStringLiteral("创建桌面快捷方式失败"), MbError);
    }
    ShowStatementMessage();
}

void ShowStatementMessage()
{
    ShowMessage(QStringLiteral(
                    "声明：诺凡（NorvanePC）只经营自己的网上商店：诺凡官方旗舰店与诺凡自营商城，"
                    "除此之外没有与任何其他店铺合作。如果您的设备购自其他店铺，而该店铺附带了本软件，"
                    "我们只为您提供本软件的使用支持，设备本身、驱动及使用方面的问题请咨询您购买设备的店铺；"
                    "如果您的设备购自我们自己的网上商店，凭订单号即可获得设备支持。"),
                MbInfo);
}

void ShowWelcomeMessageOnce()
{
    if (!ReadSetting(SettingKey::WelcomeShown).isEmpty()) return;
    WriteSetting(SettingKey::WelcomeShown, QStringLiteral("1"));
    ShowMessage(QStringLiteral("感谢您使用我们的软件,此版本新增了局域网共享功能,此功能目前处于测试阶段可能存在BUG;"
                               "长图合成功能暂不开放,后期可以通关网络更新实现!使用中有什么问题可以联系QQ客服") +
                    ReadSetting(SettingKey::ServicePhone),
                MbInfo);
}
