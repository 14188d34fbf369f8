#pragma once
// The program as its entry starts it (globals, main window shown), in a program folder of its
// own whose settings say the first run is over, with every message box answered at once.
#include "app/desktop_shortcut.h"
#include "app/globals.h"
#include "picture/image_object.h"
#include "platform/dialogs.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "ui/main_ui.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QWindow>

#include <memory>

struct ProgramRig {
    QTemporaryDir dir;
    std::unique_ptr<QMainWindow> window;

    // Call with a QApplication alive.
    bool Start()
    {
        if (!dir.isValid()) return false;
        SetProgramDirForTests(dir.path());
        QDir().mkpath(dir.filePath(QStringLiteral("desktop")));
        SetDesktopDirForTests(dir.filePath(QStringLiteral("desktop")));
        SetImageLibraryPathForTests(QStringLiteral(PELORA_VEXAIMG_PATH));
        QFile boot(dir.filePath(QStringLiteral("boot.ini")));
        if (!boot.open(QIODevice::WriteOnly)) return false;
        boot.write(ToGbk(QStringLiteral("[设置]\r\n快捷方式=0\r\n提示信息1=1\r\n")));
        boot.close();
        SetDialogResponder([](const DialogCall&) { return DialogAnswer{}; });
        InitGlobals();
        window = CreateMainWindow();
        window->show();
        // Until the window system has it on screen.
        for (int i = 0; i < 1000 && !(window->windowHandle() && window->windowHandle()->isExposed()); ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        QApplication::processEvents();
        return true;
    }

    ~ProgramRig()
    {
        if (window) DestroyMainWindow(std::move(window));
        ReleaseGlobals();
        SetDialogResponder(nullptr);
        SetProgramDirForTests(QString());
        SetDesktopDirForTests(QString());
    }
};
