#include "scan/continuous_id_scan.h"

#include "app/globals.h"
#include "picture/saving.h"
#include "platform/bmp_codec.h"
#include "platform/canvas.h"
#include "platform/dialogs.h"
#include "platform/scanner.h"
#include "platform/wait.h"
#include "scan/acquisition_end.h"
#include "scan/colour_snapping.h"
#include "scan/compositing.h"
#include "scan/scan_start.h"
#include "ui/main_ui.h"
#include "ui/main_window.h"

#include <QPointer>

namespace {

constexpr int kPassSteps = 100;
constexpr int kPassStepMs = 1000;
constexpr int kWhite = 0xFFFFFF;
constexpr int kPassTolerance = 20;

// Arms the capture slot and starts a side without frame or dialog; false when the scanner
// refused (the refusal has already ended the acquisition).
bool StartSide(ScannerDevice& device)
{
    SecondSlotPending = 1;
    ApplyScanSetup(device, ReadLocalScanSetup(false));
    return StartAcquisition(device, false);
}

// Waits while the slot is armed, on the pass's one step counter. False when the side can no
// longer come or the counter has reached its limit (even if the side came in the last step).
bool WaitForSide(int& steps)
{
    while (SecondSlotPending == 1 && ScanEndedWithoutPage == 0 && steps < kPassSteps) {
        WaitOneStep(kPassStepMs);
        ++steps;
    }
    return steps < kPassSteps && SecondSlotPending != 1;
}

IdCardPass Abandon(IdCardPass result)
{
    const MainControls& ui = MainUi();
    if (ui.图片框3) ui.图片框3->hide();
    PicturePending = 0;
    SecondSlotPending = 0;
    // A side still being read must not land later as someone else's picture.
    CancelScanAndWait(ui.数码设备1);
    // Side 1 alone is still this card's page to save.
    if (result == IdCardPass::SecondSideMissing) ScanEndedWithoutPage = 0;
    return result;
}

}  // namespace

IdCardPass ScanIdCardBothSides()
{
    const MainControls& ui = MainUi();
    QPointer<ScannerDevice> device = ui.数码设备1;
    QPointer<Canvas> page = ui.画板1;
    if (!device || !page) return IdCardPass::FirstSideMissing;
    int steps = 0;

    if (!StartSide(*device) || !WaitForSide(steps) || !page)
        return Abandon(IdCardPass::FirstSideMissing);
    page->DrawPictureBytes(SecondSlotPicture, 0, 0, page->width(), page->height());

    Beep();
    ShowMessage(QStringLiteral("准备好复印第二面后请点击【确定】"), MbPlain);
    if (!device || !StartSide(*device)) return Abandon(IdCardPass::SecondSideMissing);
    ColourTolerance = kPassTolerance;
    if (!WaitForSide(steps) || !page) return Abandon(IdCardPass::SecondSideMissing);

    const QImage snapped = SnapSimilarColours(DecodeBmp(SecondSlotPicture), kWhite, 1);
    const MainControls& now = MainUi();
    if (!page || !now.图片框3) return Abandon(IdCardPass::SecondSideMissing);
    now.标签11->setText(QStringLiteral("正在画入图片"));
    now.图片框3->show();
    DrawWithCopyMode(*page, snapped, CopyModeBase - 16777215);
    now.图片框3->hide();
    PicturePending = 0;
    // The composed card is the current picture and the start of free rotation.
    RotationBase->picture = page->Snapshot();
    RotationBase->angle = 0;
    CurrentPicture = RotationBase->picture;
    return IdCardPass::Composed;
}

void RunContinuousIdCardScan()
{
    QuietSave = 1;
    IdCopyNoPrint = 1;
    while (ShowMessage(QStringLiteral("是否继续扫描"), MbInfoOkCancel) == 0) {
        if (!MainUi().window) break;
        SetMainWindowEnabled(false);
        PicturePending = 1;
        if (ScanIdCardBothSides() == IdCardPass::FirstSideMissing)
            // Saving now would store the previous card again under a new name.
            ShowMessage(QStringLiteral("扫描超时"), MbError);
        else
            SaveScannedPicture();
        SetMainWindowEnabled(true);
    }
    QuietSave = 0;
    IdCopyNoPrint = 0;
}
