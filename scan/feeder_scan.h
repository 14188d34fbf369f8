#pragma once
// Feeder scanning. Mode 1 ("输稿器模式1") runs one acquisition that reads the feeder until it is
// empty, under the notice FeederScanNotice; mode 2 ("输稿器模式2") opens FeederScanDialog, whose
// loop repeats such feeder runs. The loop is a state machine on the window thread, stepped by a
// timer of 500 ms steps. Every page that arrives during a run is queued and saved quietly, in
// arrival order, 1000 ms apart.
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
// every page of the run is saved.
void RunFeederScan();

// FeederScanDialog: "开始" starts the loop and turns into "暂停"; "暂停" lets the current feeder
// run finish and then ends the loop; "终止" cancels the scan and ends the loop.
void OnFeederScanStartClick();
void OnFeederScanDialogStopClick();
// FeederScanNotice: "停止" cancels the scan and closes the notice.
void OnFeederScanNoticeStopClick();

// The controls of the open window; null while it is closed.
FeederNoticeControls* FeederNoticeUi();
FeederDialogControls* FeederDialogUi();

// Picture arrival hands every drawn page here (its snapshot); queued for saving during a run.
void OnFeederPageArrived(const QByteArray& page);
// The scanner unit's acquisitionEnded, passed on by its one handler.
void OnFeederAcquisitionEnded(int status, int pages);
// Pages of the run not saved yet.
int QueuedFeederPages();
