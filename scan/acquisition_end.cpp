#include "scan/acquisition_end.h"

#include "app/globals.h"
#include "platform/scanner.h"

void EndAcquisitionWithoutPage(bool silently)
{
    ScannerState = QStringLiteral("0");
    // No page is coming: a flow that waits for one must not keep the tool bar locked.
    PicturePending = 0;
    ScanEndedWithoutPage = silently ? 2 : 1;
}

bool StartAcquisition(ScannerDevice& device, bool showUi)
{
    // A second start while a read runs is ignored; that read still ends its own waits.
    if (device.Busy()) return false;
    ScanEndedWithoutPage = 0;
    if (device.Acquire(showUi)) return true;
    EndAcquisitionWithoutPage(device.DialogCancelled());
    return false;
}

void OnTwainAcquisitionEnded(int, int pages)
{
    if (pages == 0) EndAcquisitionWithoutPage();
}
