#pragma once
// Feeder scanning. Mode 1 ("输稿器模式1") runs one acquisition that reads the feeder until it is
// empty, under the notice FeederScanNotice; mode 2 ("输稿器模式2") opens FeederScanDialog, whose
// loop repeats such feeder runs. The loop is a state machine on the window thread, stepped by a
// timer of 500 ms steps. Every page that arrives during a run is queued and saved quietly, in
// arrival order, 1000 ms apart: by a timer while the run's window is open, and once it has
// closed (its close box, "停止") the read is cancelled, no further run starts and the tool bar's
// feeder start saves the rest before it returns.
#include <QByteArray>

struct FeederNoticeControls;
struct FeederDialogControls;

// Sets up the scanner unit for the current device with its feeder source on, ScannerState "3";
// starts nothing.
void PrepareFeederScan();

// The menu pair "输稿器模式1" / "输稿器模式2": selecting either swaps the ticks and stores the
// number of the mode that ends up ticked as "输稿器模式".
void OnMainFeederMode1MenuSelected();
void OnMainFeederMode2MenuSelected();

// The tool bar's feeder start: a feeder run in the ticked mode, until its window has closed and
// every page of the run is saved. Its pages show no small-picture hint; the run shows it once at
// its end.
void RunFeederScan();
// From the feeder start until the run's last page is saved: the scanner is the run's.
bool FeederRunInProgress();

// FeederScanDialog: "开始" starts the loop and turns into "暂停"; "暂停" lets the current feeder
// run finish and then ends the loop; "终止" cancels the scan and ends the loop.
void OnFeederScanStartClick();
void OnFeederScanDialogStopClick();
// FeederScanNotice: "停止" closes the notice.
void OnFeederScanNoticeStopClick();
// Either window closed: cancels the scan and ends the dialog's loop.
void OnFeederScanWindowClosed();

// The controls of the open window; null while it is closed.
FeederNoticeControls* FeederNoticeUi();
FeederDialogControls* FeederDialogUi();

// Picture arrival hands every page drawn during a run here (its snapshot and the scan's width);
// queued for saving while the run's acquisitions may deliver, dropped after.
void OnFeederPageArrived(const QByteArray& page, int width);
// The scanner unit's acquisitionEnded, passed on by its one handler.
void OnFeederAcquisitionEnded(int status, int pages);
// Pages of the run not saved yet.
int QueuedFeederPages();
