/*
 * Names the settings keys as inline constants, so all files that include them share one object per
 * key. Changing a key's text orphans the value stored under the old one.
 */
#pragma once
// The keys of section "设置" in boot.ini, one constant per key so that every reader and writer
// spells them the same way.
#include <QString>

namespace SettingKey {
inline const QString Resolution = QStringLiteral("分辨率");
// Holds the text as typed; the variable ColourTolerance gets its leading integer.
inline const QString ColourTolerance = QStringLiteral("色差值");
// Holds a list position, so reordering the entries of 组合框2 changes what a stored value means.
inline const QString ColourMode = QStringLiteral("色彩模式");
inline const QString PictureFormat = QStringLiteral("图片格式");
inline const QString WelcomeShown = QStringLiteral("提示信息1");
inline const QString SaveFolder = QStringLiteral("保存目录");
inline const QString Overlay = QStringLiteral("扫描叠加");
inline const QString PromptUi = QStringLiteral("提示界面");
inline const QString FeederMode = QStringLiteral("输稿器模式");
inline const QString TransparentColour = QStringLiteral("白色透明");
inline const QString JpgQuality = QStringLiteral("JPG质量");
inline const QString AutoSave = QStringLiteral("自动保存");
// "1" or "0"; a change takes effect at the next start.
inline const QString Share = QStringLiteral("共享");
inline const QString SearchShare = QStringLiteral("搜索共享");
inline const QString ShareName = QStringLiteral("共享名");
inline const QString SharedDevices = QStringLiteral("共享机器");
inline const QString DefaultDevice = QStringLiteral("默认机器");
inline const QString SmallHintOff = QStringLiteral("偏小");
// Tested only for being empty, so "0" also means already offered.
inline const QString ShortcutOffered = QStringLiteral("快捷方式");
inline const QString ServicePhone = QStringLiteral("客服电话");
inline const QString ShareKey = QStringLiteral("共享密钥");
}  // namespace SettingKey
