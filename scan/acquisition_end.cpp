#include "scan/acquisition_end.h"

#include "app/globals.h"
#include "platform/scanner.h"
#include "scan/feeder_scan.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QThread>

void EndAcquisitionWithoutPage(bool silently)
{
    // A serve's "2" is ended by the serve alone, once its last reply has gone.
    if (ScannerState != QLatin1String("2")) ScannerState = QStringLiteral("0");
    // No page is coming: a flow that waits for one must not keep the tool bar locked.
    PicturePending = 0;
    ScanEndedWithoutPage = silently ? 2 : 1;
}

bool StartAcquisition(ScannerDevice& device, bool showUi, bool wholeFeeder)
{
    // A second start while a read runs is ignored; that read still ends its own waits.
    if (device.Busy()) return false;
    ScanEndedWithoutPage = 0;
    if (device.Acquire(showUi, wholeFeeder)) return true;
    EndAcquisitionWithoutPage(device.DialogCancelled());
    return false;
}

void OnTwainAcquisitionEnded(int status, int pages)
{
    if (pages == 0) EndAcquisitionWithoutPage();
    OnFeederAcquisitionEnded(status, pages);
}

void CancelScanAndWait(ScannerDevice* scanner)
{
    constexpr int kStopMs = 10000;
    QPointer<ScannerDevice> device = scanner;
    if (!device || !device->Busy()) return;
    device->Cancel();
    QDeadlineTimer deadline(kStopMs);
    while (device && device->Busy() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
        QThread::msleep(2);
    }
}
