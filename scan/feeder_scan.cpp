#include "scan/feeder_scan.h"

#include "app/globals.h"
#include "app/settings_keys.h"
#include "app/settings_store.h"
#include "picture/saving.h"
#include "platform/scanner.h"
#include "platform/wait.h"
#include "scan/acquisition_end.h"
#include "scan/picture_arrival.h"
#include "scan/scan_start.h"
#include "ui/feeder_windows_ui.h"
#include "ui/main_ui.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <deque>

namespace {

constexpr int kLoopStepMs = 500;
constexpr int kStepsWithoutPage = 120;  // a feeder run that brings no page for this long is cancelled
constexpr int kSaveSpacingMs = 1000;    // time-stamp names change once a second

// One feeder run, from the tool bar click until its last page is saved.
struct FeederRun {
    bool active = false;
    bool reading = false;   // its acquisitions may still deliver pages
    int narrowestPage = 0;  // width of its narrowest page, 0 before the first
    FeederNoticeControls notice;
    bool noticeOpen = false;
    FeederDialogControls dialog;
    bool dialogOpen = false;
};

FeederRun& Run()
{
    static FeederRun run;
    return run;
}

// The dialog's loop: repeated feeder runs, each ended by acquisitionEnded (FeederWaitFlag back
// to 0) or by its step limit.
struct FeederLoop {
    bool running = false;
    bool stopRequested = false;  // pause or stop: no further feeder run
    int count = 0;               // 0: one feeder run until the feeder is empty
    int done = 0;
    int stepsWithoutPage = 0;
    bool cancelSent = false;
    int endedPages = -1;         // pages of the feeder run that has just ended
    QPointer<QTimer> timer;
};

FeederLoop& Loop()
{
    static FeederLoop loop;
    return loop;
}

std::deque<QByteArray>& PageQueue()
{
    static std::deque<QByteArray> queue;
    return queue;
}

QElapsedTimer& LastSave()
{
    static QElapsedTimer clock;
    return clock;
}

bool& Saving()
{
    static bool saving = false;
    return saving;
}

void TickFeederMode(int mode)
{
    MainControls& ui = MainUi();
    ui.输稿器模式1->setChecked(mode == 1);
    ui.输稿器模式2->setChecked(mode == 2);
    WriteSetting(SettingKey::FeederMode, QString::number(mode));
}

// Real milliseconds until the last save is kSaveSpacingMs old, so that the next page gets a name
// of its own.
int MsUntilNextSave()
{
    if (!LastSave().isValid()) return 0;
    const qint64 left = static_cast<qint64>(kSaveSpacingMs * WaitStepScale()) - LastSave().elapsed();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Saves the oldest queued page, if any.
void SaveOldestPage()
{
    std::deque<QByteArray>& queue = PageQueue();
    if (!MainUi().window) queue.clear();  // the window has gone: nowhere to read the save settings from
    if (queue.empty()) return;
    const QByteArray page = queue.front();
    queue.pop_front();
    Saving() = true;
    SavePictureBytes(page);
    Saving() = false;
    LastSave().start();
}

QTimer* TimerCalling(QPointer<QTimer>& timer, void (*step)())
{
    if (!timer) {
        timer = new QTimer(qApp);
        QObject::connect(timer, &QTimer::timeout, timer, step);
    }
    return timer;
}

void SaveNextPageWhenDue();

QTimer* SaveTimer()
{
    static QPointer<QTimer> timer;
    TimerCalling(timer, SaveNextPageWhenDue)->setSingleShot(true);
    return timer;
}

// While the run's window is open a timer saves the pages one by one: a wait between the saves
// would nest inside the window's event loop and hold it open after the window was closed.
void ScheduleNextSave()
{
    const FeederRun& run = Run();
    if (PageQueue().empty() || Saving() || !(run.noticeOpen || run.dialogOpen)) return;
    if (!SaveTimer()->isActive()) SaveTimer()->start(MsUntilNextSave());
}

void SaveNextPageWhenDue()
{
    if (MsUntilNextSave() == 0) SaveOldestPage();
    ScheduleNextSave();
}

// Saves what is left once the window has closed, still kSaveSpacingMs apart.
void SaveRemainingPages()
{
    SaveTimer()->stop();
    while (!PageQueue().empty()) {
        // A wait left means a step scale above 0.
        if (const int ms = MsUntilNextSave(); ms > 0) WaitOneStep(static_cast<int>(ms / WaitStepScale()) + 1);
        SaveOldestPage();
    }
}

void FeederScanLoop();

QTimer* LoopTimer()
{
    return TimerCalling(Loop().timer, FeederScanLoop);
}

void EndLoop()
{
    FeederLoop& loop = Loop();
    loop.running = false;
    loop.stopRequested = false;
    if (loop.timer) loop.timer->stop();
    if (FeederDialogControls* c = FeederDialogUi()) {
        c->按钮1->setText(QStringLiteral("开始"));
        c->按钮1->setEnabled(true);
    }
}

// The loop's next feeder run, or its end.
void StartLoopScan()
{
    FeederLoop& loop = Loop();
    MainControls& ui = MainUi();
    if (loop.stopRequested || loop.done >= std::max(1, loop.count) || !ui.数码设备1) {
        EndLoop();
        return;
    }
    loop.stepsWithoutPage = 0;
    loop.cancelSent = false;
    loop.endedPages = -1;
    FeederWaitFlag = 1;
    ScannerState = QStringLiteral("3");
    if (!StartAcquisition(*ui.数码设备1, ui.提示界面->isChecked(), /*wholeFeeder=*/true)) {
        FeederWaitFlag = 0;
        EndLoop();
        return;
    }
    LoopTimer()->start(std::max(1, static_cast<int>(kLoopStepMs * WaitStepScale())));
}

// One 500 ms step of the dialog's loop: waits while FeederWaitFlag is 1, cancels a feeder run
// that brings no page for too long, and starts the next run once one has ended.
void FeederScanLoop()
{
    FeederLoop& loop = Loop();
    if (!loop.running) {
        if (loop.timer) loop.timer->stop();
        return;
    }
    if (FeederWaitFlag == 1) {
        if (++loop.stepsWithoutPage < kStepsWithoutPage) return;
        loop.stepsWithoutPage = 0;
        if (!loop.cancelSent) {
            loop.cancelSent = true;
            if (ScannerDevice* device = MainUi().数码设备1) device->Cancel();
            return;
        }
        // Even the cancel brought no end: give the run up.
        FeederWaitFlag = 0;
        loop.endedPages = 0;
    }
    LoopTimer()->stop();
    ++loop.done;
    // End of paper (or a failure) before the first page ends the loop.
    if (loop.endedPages == 0) {
        EndLoop();
        return;
    }
    StartLoopScan();
}

template <typename Controls>
void RunModal(std::unique_ptr<QDialog> window, Controls& controls, bool& open)
{
    // The parent may go while the window runs, taking the window with it.
    const QPointer<QDialog> alive = window.get();
    open = true;
    window->exec();
    open = false;
    controls = Controls{};
    if (!alive) (void)window.release();
}

void FinishFeederRun()
{
    FeederRun& run = Run();
    Loop().stopRequested = true;
    // The last pages of a cancelled read still belong to the run.
    CancelScanAndWait(MainUi().数码设备1);
    run.reading = false;
    EndLoop();
    FeederWaitFlag = 0;
    SaveRemainingPages();
    run.active = false;
    ScannerState = QStringLiteral("0");
}

}  // namespace

void PrepareFeederScan()
{
    ScannerDevice& device = *MainUi().数码设备1;
    ApplyScanSetup(device, ReadLocalScanSetup(true));
    device.SetFeeder(true);
    ScannerState = QStringLiteral("3");
}

void OnMainFeederMode1MenuSelected()
{
    TickFeederMode(MainUi().输稿器模式1->isChecked() ? 2 : 1);
}

void OnMainFeederMode2MenuSelected()
{
    TickFeederMode(MainUi().输稿器模式2->isChecked() ? 1 : 2);
}

void RunFeederScan()
{
    FeederRun& run = Run();
    if (run.active) return;
    MainControls& ui = MainUi();
    QuietSave = 1;
    PrepareFeederScan();
    run.active = true;
    run.reading = true;
    run.narrowestPage = 0;
    if (ui.输稿器模式1->isChecked()) {
        // A start the device refuses (or a cancelled device dialog) has nothing to show.
        if (StartAcquisition(*ui.数码设备1, ui.提示界面->isChecked(), /*wholeFeeder=*/true)) {
            std::unique_ptr<QDialog> window = CreateFeederScanNotice(&run.notice, ui.window);
            BindFeederScanNoticeEvents(run.notice);
            RunModal(std::move(window), run.notice, run.noticeOpen);
        }
    } else {
        std::unique_ptr<QDialog> window = CreateFeederScanDialog(&run.dialog, ui.window);
        BindFeederScanDialogEvents(run.dialog);
        RunModal(std::move(window), run.dialog, run.dialogOpen);
    }
    FinishFeederRun();
    QuietSave = 0;
    // The run's one hint, now that no page waits behind it.
    if (run.narrowestPage > 0) ShowSmallPictureHint(run.narrowestPage);
}

void OnFeederScanStartClick()
{
    FeederDialogControls* c = FeederDialogUi();
    if (!c) return;
    FeederLoop& loop = Loop();
    if (c->按钮1->text() != QStringLiteral("开始")) {
        // "暂停": the feeder run under way finishes, then the loop ends.
        loop.stopRequested = true;
        c->按钮1->setEnabled(false);
        return;
    }
    if (loop.running) return;
    const int count = LeadingInt(c->编辑框1->text());
    if (count < 0) return;  // a negative count runs no scan
    loop.running = true;
    loop.stopRequested = false;
    loop.count = count;
    loop.done = 0;
    c->按钮1->setText(QStringLiteral("暂停"));
    StartLoopScan();
}

void OnFeederScanDialogStopClick()
{
    FeederLoop& loop = Loop();
    if (!loop.running) return;
    loop.stopRequested = true;
    if (ScannerDevice* device = MainUi().数码设备1) device->Cancel();
}

void OnFeederScanNoticeStopClick()
{
    FeederRun& run = Run();
    if (run.noticeOpen) run.notice.window->accept();
}

void OnFeederScanWindowClosed()
{
    // At once, not when the window's event loop returns: no further run may start meanwhile.
    Loop().stopRequested = true;
    if (ScannerDevice* device = MainUi().数码设备1) device->Cancel();
}

bool FeederRunInProgress()
{
    return Run().active;
}

FeederNoticeControls* FeederNoticeUi()
{
    FeederRun& run = Run();
    return run.noticeOpen ? &run.notice : nullptr;
}

FeederDialogControls* FeederDialogUi()
{
    FeederRun& run = Run();
    return run.dialogOpen ? &run.dialog : nullptr;
}

void OnFeederPageArrived(const QByteArray& page, int width)
{
    FeederRun& run = Run();
    if (!run.reading) return;
    Loop().stepsWithoutPage = 0;
    PageQueue().push_back(page);
    run.narrowestPage = run.narrowestPage > 0 ? std::min(run.narrowestPage, width) : width;
    ScheduleNextSave();
}

void OnFeederAcquisitionEnded(int, int pages)
{
    Loop().endedPages = pages;
    FeederWaitFlag = 0;
}

int QueuedFeederPages()
{
    return static_cast<int>(PageQueue().size());
}
