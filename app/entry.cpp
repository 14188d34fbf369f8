/*
 * Carries the process from QApplication to the release of the globals. The globals exist before
 * the window is created and outlive it; between the end of the event loop and the window's
 * destruction the registered stop routines run, in order of registration.
 */
#include "app/entry.h"

#include "app/globals.h"
#include "platform/scanner.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <vector>

namespace {
std::vector<void (*)()>& WorkerStops()
{
    static std::vector<void (*)()> stops;
    return stops;
}
}  // namespace

void EmptyStartupHook() {}

int StartupRoutine()
{
    EmptyStartupHook();
    return 0;
}

void RegisterWorkerStop(void (*stop)())
{
    // A routine registered twice is kept once, so shutdown calls it a single time.
    for (auto* s : WorkerStops())
        if (s == stop) return;
    WorkerStops().push_back(stop);
}

void StopWorkerThreads()
{
    for (auto* stop : WorkerStops()) stop();
}

int ProgramEntry(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelora"));
    // The interface is Chinese: Qt's own buttons and dialogs too ("确定", "取消").
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);
    InitGlobals();
    RegisterWorkerStop(&ScannerDevice::StopAllReaders);
    StartupRoutine();
    {
        // The inner scope ends the window's life before ReleaseGlobals empties the variables its
        // handlers use.
        std::unique_ptr<QMainWindow> window = CreateMainWindow();
        window->show();
        app.exec();
        StopWorkerThreads();
        DestroyMainWindow(std::move(window));
    }
    ReleaseGlobals();
    return 0;
}
