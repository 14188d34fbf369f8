#pragma once
// A main window started in a temporary program directory.
#include "app/desktop_shortcut.h"
#include "app/globals.h"
#include "app/settings_store.h"
#include "app/startup.h"
#include "platform/gbk.h"
#include "platform/ini_store.h"
#include "test_support.h"
#include "ui/main_ui.h"
#include "ui/main_window.h"

#include <QDir>
#include <QMainWindow>

#include <memory>
#include <utility>
#include <vector>

class StartedWindowTest : public ProgramDirTest {
protected:
    // These tests write their own boot.ini, or start without one.
    StartedWindowTest() { notFirstRun_ = false; }

    void TearDown() override
    {
        if (window_) DestroyMainWindow(std::move(window_));
        SetScreenHeightForTests(0);
        ProgramDirTest::TearDown();
    }

    void Start() { window_ = CreateMainWindow(); }
    // As a new process would: fresh program-wide variables, a new window.
    void Restart()
    {
        DestroyMainWindow(std::move(window_));
        ReleaseGlobals();
        InitGlobals();
        Start();
    }

    QString BootIni() const { return File(QStringLiteral("boot.ini")); }
    // The fixture's desktop folder.
    QString DesktopDir() const { return File(QStringLiteral("desktop")); }
    QString DesktopFile() const { return DesktopDir() + QStringLiteral("/Pelora.desktop"); }

    // Writes a boot.ini holding exactly these keys of section "设置", in GBK with CR LF.
    void WriteSettings(const std::vector<std::pair<QString, QString>>& entries)
    {
        QString text = QStringLiteral("[设置]\r\n");
        for (const auto& [key, value] : entries) text += key + QLatin1Char('=') + value + QStringLiteral("\r\n");
        ASSERT_TRUE(WriteFileBytes(BootIni(), ToGbk(text)));
    }

    // The first-run keys already set, so that start-up shows nothing.
    static std::vector<std::pair<QString, QString>> NotFirstRun()
    {
        return {{QStringLiteral("快捷方式"), QStringLiteral("0")}, {QStringLiteral("提示信息1"), QStringLiteral("1")}};
    }

    std::unique_ptr<QMainWindow> window_;
};
