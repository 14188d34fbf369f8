/*
 * Turns clicks on the image tool bar into new content for canvas 画板1, then redraws the rulers,
 * resets the scroll maxima and puts the page back at its top left. Crop and rotation store a
 * canvas snapshot in CurrentPicture, while actual size and fit to view only redraw that picture,
 * so its own resolution survives. Dialogs and repaints run events that may close the window, so
 * MainUi() is read again and 画板1 checked after them.
 */
#include "picture/page_view.h"

#include "app/globals.h"
#include "picture/crop_window.h"
#include "picture/rotation.h"
#include "platform/bmp_codec.h"
#include "platform/canvas.h"
#include "platform/dialogs.h"
#include "ui/main_ui.h"

#include <QCursor>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kRulerStep = 10;
constexpr int kRulerThickness = 24;  // the page canvas's origin lies past both rulers
constexpr double kTolerance = 0.0000001;

enum ImageButton { kCrop = 0, kRotate90 = 2, kRotate270 = 3, kFreeRotation = 4, kActualSize = 6, kFitToView = 7 };
constexpr int kSplitSaveButton = 6;

// Clamping first keeps the cast defined: 1e12 gives 2147483647, and -3.7 gives -3. A NaN would
// pass through the clamp, so callers must rule it out.
int Trunc(double v)
{
    return static_cast<int>(std::clamp(v, -2147483647.0, 2147483647.0));
}

bool HasPicture(const QByteArray& picture)
{
    int w = 0, h = 0;
    return BmpSize(picture, &w, &h) && w > 0 && h > 0;
}

// An edit became the page: the canvas is the current picture and the new rotation base.
void TakeEditedPage(MainControls& ui)
{
    if (!ui.画板1) return;  // the window went while the edit let events run
    UpdateScrollRanges();
    // The base restarts at angle 0 because the snapshot already contains the turns made so far;
    // keeping the old angle would apply them twice.
    CurrentPicture = ui.画板1->Snapshot();
    *RotationBase = RotationBaseRecord{CurrentPicture, 0.0f};
}

void CropPage()
{
    CropSourcePicture = CurrentPicture;
    // Cleared first, so a confirmation left from an earlier crop cannot pass for this one when the
    // window is cancelled.
    CropConfirmed = 0;
    OpenMainCropWindow();
    MainControls& ui = MainUi();  // read again: the modal window ran events
    if (CropConfirmed != 1 || !ui.画板1) return;
    if (DrawCropCut(*ui.画板1)) TakeEditedPage(ui);
}

void RotatePageByRightAngle(bool ninety)
{
    // Starts from CurrentPicture and not from the canvas, so a page shown fitted to the view turns
    // at full resolution.
    RotateRightAngle(ninety);
    TakeEditedPage(MainUi());
}

void RotatePageFreely()
{
    QString text;
    if (!AskText(QStringLiteral("请输入旋转角度"), QStringLiteral("旋转角度"), QString(), &text)) return;
    // A turn that drew nothing leaves the canvas as it was, perhaps scaled to the view.
    if (!RotateByAngle(ParseRotationAngle(text))) return;
    MainControls& ui = MainUi();
    // RotationBase stays as RotateByAngle left it: typing 10 and then 20 renders the base once at
    // 30 instead of turning turned pixels again.
    if (ui.画板1) CurrentPicture = ui.画板1->Snapshot();
}

void ShowActualSize(MainControls& ui)
{
    const QImage picture = DecodeBmp(CurrentPicture);
    if (picture.isNull()) return;
    ui.画板1->resize(picture.size());
    ui.画板1->DrawPicture(picture, 0, 0);
}

void FitPageToView(MainControls& ui)
{
    const QImage picture = DecodeBmp(CurrentPicture);
    if (picture.isNull()) return;
    const QSize size =
        FitToViewSize(picture.width(), picture.height(), ui.横向滚动条1->width(), ui.纵向滚动条1->height());
    if (size.isEmpty()) return;
    ui.画板1->resize(size);
    ui.画板1->DrawPicture(picture, 0, 0, size.width(), size.height());
}

// Draws one ruler on its canvas and hands the finished picture to its picture box.
void DrawRuler(Canvas* canvas, QLabel* shown, bool horizontal, int step)
{
    canvas->show();
    shown->hide();
    canvas->Clear();
    const int length = horizontal ? canvas->width() : canvas->height();
    for (const RulerTick& tick : RulerTicks(length, step)) {
        const int p = tick.position;
        // Ticks end at the page edge: long ones run from 13 to 24, short ones from 18 to 24, which
        // leaves room for labels.
        const int from = tick.isLong ? 13 : 18;
        if (horizontal)
            canvas->DrawLine(p, from, p, kRulerThickness, Qt::black);
        else
            canvas->DrawLine(from, p, kRulerThickness, p, Qt::black);
        if (!tick.isLong) continue;
        const QString label = QString::number(tick.label);
        const int w = Canvas::TextWidth(label);
        if (horizontal)
            canvas->DrawText(p - w / 2, 2, label);
        else
            canvas->DrawText(2, p - w / 2 + (tick.label == 5 ? 7 : 12), label, 900);
    }
    shown->setPixmap(QPixmap::fromImage(canvas->Image()));
    canvas->hide();
    shown->show();
}
}  // namespace

std::vector<RulerTick> RulerTicks(int length, int step)
{
    std::vector<RulerTick> ticks;
    // A step of 0 or less would never carry p past length.
    if (step <= 0) return ticks;
    // The test sees the previous tick, hence the one past the end: length 25 with step 10 gives
    // 10, 20 and 30.
    for (int k = 1, p = 0; p <= length; ++k) {
        p = step * k;
        // The rulers count ticks from the view's origin: the offset is 0.
        const int n = k;
        ticks.push_back({p, n % 5 == 0, n});
    }
    return ticks;
}

int ParseRotationAngle(const QString& text)
{
    bool ok = false;
    const double angle = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(angle)) return 0;
    return Trunc(angle);
}

QSize FitToViewSize(int pictureWidth, int pictureHeight, int viewWidth, int viewHeight)
{
    if (pictureWidth <= 0 || pictureHeight <= 0 || viewWidth <= 0 || viewHeight <= 0) return {};
    // Compares the slopes height / width. A 400 x 800 picture in a 600 x 600 view has 2 against 1,
    // so the height binds: 600 high, 300 wide.
    const double r = static_cast<double>(pictureHeight) / pictureWidth;
    const double v = static_cast<double>(viewHeight) / viewWidth;
    int w, h;
    if (std::fabs(r - v) <= kTolerance) {
        w = viewWidth;
        h = viewHeight;
    } else if (r - v > kTolerance) {
        h = viewHeight;
        w = Trunc(h / r);
    } else {
        w = viewWidth;
        h = Trunc(w * r);
    }
    // An extreme shape can truncate to 0: 10000 x 1 in a 600 x 600 view gives a height of 0.06,
    // kept at 1 pixel.
    return {std::max(1, w), std::max(1, h)};
}

void OnImageToolbarButtonClick(int index)
{
    if (!MainUi().画板1) return;
    if (HasPicture(CurrentPicture)) {
        switch (index) {
        case kCrop:
            CropPage();
            break;
        case kRotate90:
        case kRotate270:
            RotatePageByRightAngle(index == kRotate90);
            break;
        case kFreeRotation:
            RotatePageFreely();
            break;
        case kActualSize:
            ShowActualSize(MainUi());
            break;
        case kFitToView:
            FitPageToView(MainUi());
            break;
        default:
            break;
        }
    }
    MainControls& ui = MainUi();
    if (!ui.画板1) return;
    DrawRulers(kRulerStep);
    UpdateScrollRanges();
    ui.纵向滚动条1->setValue(0);
    ui.横向滚动条1->setValue(0);
    // Setting a bar that already stands at 0 signals no change, so the canvas is moved here
    // explicitly.
    ui.画板1->move(kRulerThickness, kRulerThickness);
}

void DrawRulers(int step)
{
    MainControls& ui = MainUi();
    if (!ui.画板x || !ui.画板y) return;
    DrawRuler(ui.画板x, ui.图片框x, true, step);
    DrawRuler(ui.画板y, ui.图片框y, false, step);
}

void UpdateScrollRanges()
{
    MainControls& ui = MainUi();
    if (!ui.画板1) return;
    // A canvas smaller than the view does not scroll.
    ui.纵向滚动条1->setMaximum(std::max(0, ui.画板1->height() - ui.纵向滚动条1->height()));
    ui.横向滚动条1->setMaximum(std::max(0, ui.画板1->width() - ui.横向滚动条1->width()));
}

void OnMainHScrollChanged()
{
    MainControls& ui = MainUi();
    // Value 0 puts the left edge at 24, value 100 at -76; y is kept, so the two bars act
    // independently.
    ui.画板1->move(kRulerThickness - ui.横向滚动条1->value(), ui.画板1->y());
}

void OnMainVScrollChanged()
{
    MainControls& ui = MainUi();
    ui.画板1->move(ui.画板1->x(), kRulerThickness - ui.纵向滚动条1->value());
}

void OnMainCanvasMouseDown()
{
    MainUi().画板1->setFocus(Qt::MouseFocusReason);
}

void OnMainToolbarDropDown(int index)
{
    if (index == kSplitSaveButton && MainUi().分割菜单) MainUi().分割菜单->popup(QCursor::pos());
}
