#pragma once
// The end of an acquisition that brought no page (the device failed, was cancelled or had no
// paper, or refused to start): the scanner state goes back to idle and every wait for that page
// (auto-save, an ID-card second side, a continuous pass, a feeder run) ends at once instead of
// running out its steps.
class ScannerDevice;

// Sets ScannerState "0", PicturePending 0 and ScanEndedWithoutPage, which ends the waits: with
// their messages, or silently when the user cancelled the device's own dialog. Saves nothing.
void EndAcquisitionWithoutPage(bool silently = false);

// Starts an acquisition for a waiting flow: clears the previous end, then Acquire; a refused
// start ends the acquisition at once (silently after a cancelled dialog). False when refused.
bool StartAcquisition(ScannerDevice& device, bool showUi);

// The scanner unit's acquisitionEnded: an acquisition whose read delivered no page ends here.
void OnTwainAcquisitionEnded(int status, int pages);
