#include "scan/picture_arrival.h"

#include "app/debug_log.h"
#include "app/globals.h"
#include "app/settings_keys.h"
#include "app/settings_store.h"
#include "picture/page_view.h"
#include "platform/bmp_codec.h"
#include "platform/canvas.h"
#include "platform/colour_picker.h"
#include "platform/dialogs.h"
#include "platform/scanner.h"
#include "platform/wait.h"
#include "scan/acquisition_end.h"
#include "scan/colour_snapping.h"
#include "scan/compositing.h"
#include "scan/copy_printing.h"
#include "scan/feeder_scan.h"
#include "scan/scan_start.h"
#include "ui/main_ui.h"

namespace {

enum class Source { Local, Remote };

constexpr int kWhite = 0xFFFFFF;
// The 32-bit form of -16777215: white transparent.
constexpr int kWhiteTransparent = static_cast<int>(0xFF000001u);
constexpr int kSmallWidth = 1080;
constexpr int kSecondSideSteps = 100;
constexpr int kSecondSideStepMs = 1000;

// The second side of a remote ID-card copy, as the nested arrival received it.
QByteArray g_remoteSecondSide;

// The canvas becomes the current picture and the new start of free rotation.
void TakeCanvasAsCurrentPicture(const Canvas& canvas)
{
    RotationBase->picture = canvas.Snapshot();
    RotationBase->angle = 0;
    CurrentPicture = RotationBase->picture;
}

// Draws the scan by the first matching mode and returns the picture a copy print shows.
QImage DrawByMode(Canvas& canvas, const QByteArray& picture, Source source)
{
    const MainControls& ui = MainUi();
    QImage shown;
    if (IdCopyFirstSide == 1 || IdCopySecondSide == 1) {
        if (IdCopyFirstSide == 1) {
            shown = DecodeBmp(picture);
            DrawWithCopyMode(canvas, shown, CopyModeBase - 16777215);
        } else if (source == Source::Local) {
            shown = SnapSimilarColours(DecodeBmp(picture), kWhite, 1);
            DrawWithCopyMode(canvas, shown, CopyModeBase - 16777215);
        } else {
            // A remote second side is composed by the first side's call once it has arrived.
            g_remoteSecondSide = picture;
        }
    } else if (ui.选择框4->isChecked()) {
        const int c = ui.颜色选择器1->Colour();
        shown = SnapSimilarColours(DecodeBmp(picture), c, 1);
        DrawWithCopyMode(canvas, shown, 0 - c);
    } else if (!ui.编辑框3->text().isEmpty()) {
        canvas.Clear();
        DrawBackgroundPicture();
        DrawWithCopyMode(canvas, SnapSimilarColours(DecodeBmp(picture), 0, 0), kWhiteTransparent);
        shown = canvas.Image().copy();
    } else {
        int w = 0, h = 0;
        if (BmpSize(picture, &w, &h) && canvas.Image().size() == QSize(w, h)) {
            // Decoded straight onto the canvas; bytes in its snapshot form become that snapshot.
            canvas.DrawPictureBytes(picture, 0, 0);
            shown = canvas.Image();
        } else {
            shown = DecodeBmp(picture);
            DrawWithCopyMode(canvas, shown, 0);
        }
    }
    TakeCanvasAsCurrentPicture(canvas);
    return shown;
}

// Starts the second side of a local ID-card copy on the first side's source and frame.
void StartLocalSecondSide()
{
    ScannerDevice& device = *MainUi().数码设备1;
    ApplyScanSetup(device, ReadLocalScanSetup(false));
    StartAcquisition(device, false);
}

// The remote twin composes both sides itself: its first side opaque, the second side as it was
// handed over (not the download file, which a later download may have replaced) over it with
// near-white transparent.
void ComposeRemoteSides(Canvas& canvas, const QByteArray& firstSide, const QByteArray& secondSide)
{
    DrawWithCopyMode(canvas, DecodeBmp(firstSide), 0);
    if (!secondSide.isEmpty())
        DrawWithCopyMode(canvas, SnapSimilarColours(DecodeBmp(secondSide), kWhite, 1), kWhiteTransparent);
    TakeCanvasAsCurrentPicture(canvas);
}

void CopyIdCardSecondSide(Canvas& canvas, const QByteArray& firstSide, Source source)
{
    Beep();
    ShowMessage(QStringLiteral("准备好复印第二面后请点击【确定】"), MbPlain);
    IdCopySecondSide = 1;
    IdCopyFirstSide = 0;
    g_remoteSecondSide.clear();
    if (source == Source::Local)
        StartLocalSecondSide();
    else
        StartScan();
    // A second side that can no longer come (its acquisition ended without a page) ends the wait.
    bool arrived = WaitSteps(kSecondSideSteps, kSecondSideStepMs,
                             [] { return IdCopySecondSide != 1 || ScanEndedWithoutPage != 0; }) &&
                   ScanEndedWithoutPage == 0;
    if (source == Source::Remote) {
        arrived = arrived && !g_remoteSecondSide.isEmpty();
        ComposeRemoteSides(canvas, firstSide, g_remoteSecondSide);
        g_remoteSecondSide.clear();
    }
    if (!arrived) {
        if (ScanEndedWithoutPage != 2) ShowMessage(QStringLiteral("扫描第二面失败"), MbError);
    }
    else if (IdCopyNoPrint != 1)
        PrintCopy(canvas.Image());
    IdCopySecondSide = 0;
}

void FinishArrival()
{
    PicturePending = 0;
    IdCopySecondSide = 0;
    ScannerState = QStringLiteral("0");
}

void ReceivePicture(const QByteArray& picture, int width, int height, Source source)
{
    Canvas& canvas = *MainUi().画板1;
    RotationBase->angle = 0;
    canvas.resize(width, height);
    // A box between a feeder run's pages would let the next page overtake this one: the run
    // hints once, at its end.
    const bool feederPage = source == Source::Local && FeederRunInProgress();
    if (!feederPage) ShowSmallPictureHint(width);
    WriteLogLine(QStringLiteral("   获取到图像 宽度【 %1 】  高度【 %2 】").arg(width).arg(height));
    UpdateScrollRanges();
    if (SecondSlotPending == 1) {
        SecondSlotPicture = picture;
        SecondSlotPending = 0;
        return;
    }
    const QImage shown = DrawByMode(canvas, picture, source);
    if (CopyPrintPending == 1) {
        PrintCopy(shown);
        CopyPrintPending = 0;
    } else if (IdCopyFirstSide == 1) {
        CopyIdCardSecondSide(canvas, picture, source);
    }
    FinishArrival();
    // A feeder run saves every page as it was drawn.
    if (feederPage) OnFeederPageArrived(CurrentPicture, width);
}

// A peer's picture must be a BMP we read in full, of a size a canvas can take. The header check
// is enough: it holds every field against the length, so drawing decodes it once.
bool AcceptableRemotePicture(const QByteArray& picture, int width, int height)
{
    if (width <= 0 || height <= 0 || width > kMaxBmpSide || height > kMaxBmpSide ||
        static_cast<qint64>(width) * height > kMaxBmpPixels)
        return false;
    BmpInfo info;
    return ReadBmpInfo(picture, &info);
}

}  // namespace

void ShowSmallPictureHint(int width)
{
    if (width >= kSmallWidth) return;
    if (SettingIsOn(SettingKey::SmallHintOff)) return;
    const int answer = ShowMessage(
        QStringLiteral("系统检测到图片分辨率偏小，如果图片过小无法正常浏览请设置扫描分辨率，建议设置 300 。"
                       "点击【取消】后续将不再提示"),
        MbInfoOkCancel);
    if (answer == 1) WriteSetting(SettingKey::SmallHintOff, QStringLiteral("1"));
}

void OnTwainImageAcquired(const QByteArray& picture, int width, int height)
{
    if (ServingRemoteScan == 1) {
        // The scanner stays the requester's ("2") until the serve has sent its last reply.
        RemoteScanPicture = picture;
        ServingRemoteScan = 0;
        return;
    }
    ReceivePicture(picture, width, height, Source::Local);
}

void OnRemotePictureReceived(const QByteArray& picture, int width, int height)
{
    if (!AcceptableRemotePicture(picture, width, height)) {
        ShowMessage(QStringLiteral("图片传送失败"), MbError);
        // Nothing arrived: the waits for it end, and a pending save saves nothing.
        IdCopySecondSide = 0;
        EndAcquisitionWithoutPage(true);
        return;
    }
    ReceivePicture(picture, width, height, Source::Remote);
}
