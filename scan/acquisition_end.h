#pragma once
// The end of an acquisition that brought no page (the device failed, was cancelled or had no
// paper, or refused to start): the scanner state goes back to idle and every wait for that page
// (auto-save, an ID-card second side, a continuous pass, a feeder run) ends at once instead of
// running out its steps.
class ScannerDevice;

// Sets ScannerState "0" (but leaves a serve's "2" to the serve), PicturePending 0 and
// ScanEndedWithoutPage, which ends the waits: with their messages, or silently when the user
// cancelled the device's own dialog. Saves nothing.
void EndAcquisitionWithoutPage(bool silently = false);

// Starts an acquisition for a waiting flow: clears the previous end, then Acquire (wholeFeeder:
// a feeder run); a refused start ends the acquisition at once (silently after a cancelled
// dialog). False when refused; a start while the scanner reads is ignored and ends nothing.
bool StartAcquisition(ScannerDevice& device, bool showUi, bool wholeFeeder = false);

// The scanner unit's acquisitionEnded, its one handler: an acquisition whose read delivered no
// page ends here; a feeder run learns of its end.
void OnTwainAcquisitionEnded(int status, int pages);

// Cancels the scanner's running read, if any, and waits for its end (its last page and
// acquisitionEnded handled), at most 10 s of real time: the reader stops on its own thread.
void CancelScanAndWait(ScannerDevice* device);
