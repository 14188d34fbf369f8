/*
 * Crops and turns the part on the split window's current tab. Quarter buttons, a typed angle and a
 * released drag all go through RotateCurrentSplitPart, which adds the turn to the record's angle
 * and renders from the record's picture, not from the canvas. Manual rotation is a state held in
 * globals: the tool button sets ManualRotateMode, a press sets ManualRotateDragging and the press
 * point, moves place the line, and the release clears both flags before turning. A click on this
 * tool bar cancels a drag in progress.
 */
#include "picture/part_editing.h"

#include "app/globals.h"
#include "picture/crop_window.h"
#include "picture/image_object.h"
#include "picture/rotation.h"
#include "picture/split_parts.h"
#include "picture/split_window.h"
#include "picture/straighten_parts.h"
#include "platform/bitmap_ops.h"
#include "platform/bmp_codec.h"
#include "platform/canvas.h"
#include "platform/dialogs.h"
#include "platform/line_control.h"

#include <QCoreApplication>
#include <QPointer>

#include <cmath>

namespace {
constexpr double kTolerance = 0.0000001;
constexpr double kPi = 3.1415926535;
constexpr double kLargestTypedAngle = 1000000;

enum PartButton { kCrop = 0, kClockwise90 = 2, kCounterClockwise90 = 3, kTypedAngle = 4, kManualRotation = 5,
                  kStraighten = 6 };

// Lets pending paints through while mouse and keyboard input waits, so no further click enters a
// handler in mid-turn. Other events still run and may destroy widgets.
void RepaintOnly()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ReleaseMouseCapture()
{
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
}

void HideDragLines(SplitControls& ui)
{
    ui.线1->hide();
    ui.线2->hide();
}

void SetStatusText(const QString& text)
{
    if (SplitControls* ui = SplitUi()) ui->状态条1面板[1]->setText(text);
}

void DefaultPointerOnCurrentPart()
{
    if (const std::optional<SplitPart> part = CurrentSplitPart()) part->canvas->unsetCursor();
}

void CropPart(const SplitPart& part)
{
    // The crop works on the canvas as displayed, with a free turn already in its pixels. That is
    // why the record restarts at angle 0 afterwards; otherwise the turn would be applied again.
    CropSourcePicture = part.canvas->Snapshot();
    CropConfirmed = 0;
    OpenPartCropWindow();
    if (CropConfirmed != 1) return;
    // The crop window ran events: the tab current now may hold another part.
    const std::optional<SplitPart> now = CurrentSplitPart();
    if (!now || !DrawCropCut(*now->canvas)) return;
    *now->record = PartRecord{now->canvas->Snapshot(), 0.0f};
    ShowCurrentSplitPart();
}

void TurnByTypedAngle()
{
    QString text;
    if (AskText(QStringLiteral("请输入需要调整角度"), QStringLiteral("自由旋转"), QStringLiteral("1"), &text)) {
        bool number = false;
        const double a = text.trimmed().toDouble(&number);
        // The typed angle is clockwise, the record's counter-clockwise: 30 becomes 330, the same
        // position. Other input skips the turn and only refreshes the part.
        if (number && std::isfinite(a) && std::abs(a) <= kLargestTypedAngle)
            RotateCurrentSplitPart(static_cast<float>(360.0 - a));
    }
    ShowCurrentSplitPart();
}

void CutNewParts()
{
    if (!WholePictureCanvas) return;
    CropSourcePicture = WholePictureCanvas->Snapshot();
    CropConfirmed = 0;
    OpenPartCropWindow();
}

// The fold: the platform rotation turns clockwise, the record's total counter-clockwise.
bool FoldIntoPicture(const SplitPart& part, float total)
{
    const QImage base = DecodeBmp(part.record->picture);
    if (base.isNull()) return false;
    const QImage turned = RotateImage(base, 360.0 - double(total), qRgb(255, 255, 255));
    // Up to here nothing has changed, so a failed turn leaves canvas and record as they were.
    if (turned.isNull()) return false;
    Canvas& c = *part.canvas;
    c.resize(turned.size());
    c.Clear();
    *part.record = PartRecord{EncodeBmp24(turned), 0.0f};
    c.DrawPicture(turned, 0, 0, c.width(), c.height());
    return true;
}

bool ShowFreeTurn(const SplitPart& part, float total)
{
    // The record's picture stays unturned and only its angle grows, so turns of 10 and then 20
    // cost one resampling at 30.
    const QByteArray turned = RotateBmp24Bytes(part.record->picture, total);
    // A turn too large to hold comes back as the very same bytes.
    if (turned.constData() == part.record->picture.constData()) return false;
    ImageObject image;
    if (!image.LoadFromBytes(turned)) return false;
    const int w = image.Width(), h = image.Height();
    const QImage shown = DecodeBmp(image.ToBytes());
    if (w <= 0 || h <= 0 || shown.isNull()) return false;
    part.record->angle = total;
    // The repaint below may destroy the canvas. The record is written before it, and afterwards
    // only this guarded pointer is used.
    const QPointer<Canvas> c = part.canvas;
    c->resize(w, h);
    c->Clear();
    RepaintOnly();
    if (c) c->DrawPicture(shown, 0, 0, w, h);
    return true;
}

void PlaceDragLines(SplitControls& ui, int x, int y)
{
    const Point p = ManualRotatePressPoint;
    const int dx = x - p.x, dy = y - p.y;
    const bool right = dx > kTolerance, below = dy > kTolerance;
    QRect box(std::min(p.x, x), std::min(p.y, y), std::abs(dx), std::abs(dy));
    // A purely vertical or level drag still shows a line.
    if (dx == 0) box.setWidth(1);
    if (dy == 0 && dx != 0) box.setHeight(1);
    ui.线1->setGeometry(box);
    ui.线2->setGeometry(box);
    // The box has lost the drag's direction, so the choice of line restores it: from (50, 50) to
    // (80, 90) both flags are true and 线2 shows; to (80, 20) they differ and 线1 shows.
    const bool falling = right == below;
    ui.线2->setVisible(falling);
    ui.线1->setVisible(!falling);
}
}  // namespace

// Adds in double before reducing: 350 + 90 = 440 becomes 80, while 270 + 90 stays 360 and still
// counts as a quarter total.
float FoldedTotal(float recordAngle, float turn)
{
    return ReduceAngleModulo360(double(recordAngle) + double(turn));
}

bool IsQuarterTotal(float total)
{
    return std::abs(std::fmod(double(total), 90.0)) <= kTolerance;
}

// The turn brings the dragged line level. For (10, 10), b is 45: shown 225, turn 45. For (10,
// -10), b is -45: shown 135, turn 315.
DragAngle DragAngleOf(int dx, int dy)
{
    const bool right = dx > kTolerance, below = dy > kTolerance, level = dy == 0;
    if (dx == 0 && dy == 0) return {90.0f, std::nullopt};
    // Vertical drags are settled here because the slope below divides by dx.
    if (dx == 0) return {below ? 270.0f : 90.0f, 90.0f};
    const double b = std::atan(double(dy) / dx) * 180 / kPi;
    auto f = [](double v) { return static_cast<float>(v); };
    if (right) {
        if (below) return {f(b + 180), f(b)};
        if (level) return {180.0f, 360.0f};
        return {f(b + 180), f(b + 360)};
    }
    // With dx negative, b has the opposite sign to dy: (-10, -10) gives b = 45, shown 45 and turn
    // 225.
    if (below) return {f(b + 360), f(b)};
    if (level) return {0.0f, 180.0f};
    return {f(b), f(b + 180)};
}

void OnSplitToolbar2Click(int index)
{
    SplitControls* ui = SplitUi();
    if (!ui) return;
    ManualRotateDragging = 0;
    ManualRotateMode = 0;
    HideDragLines(*ui);
    ReleaseMouseCapture();
    // The first tab offers no part to turn; only cropping acts there, and only while ManualSplit
    // is 1.
    if (ui->高级选择夹1->currentIndex() == 0) {
        if (index == kCrop && ManualSplit == 1) CutNewParts();
        return;
    }
    const std::optional<SplitPart> part = CurrentSplitPart();
    if (!part) return;
    part->canvas->unsetCursor();
    switch (index) {
    case kCrop: CropPart(*part); break;
    // RotateCurrentSplitPart counts counter-clockwise, so a clockwise quarter is passed as 270.
    case kClockwise90:
        RotateCurrentSplitPart(270);
        ShowCurrentSplitPart();
        break;
    case kCounterClockwise90:
        RotateCurrentSplitPart(90);
        ShowCurrentSplitPart();
        break;
    case kTypedAngle: TurnByTypedAngle(); break;
    case kManualRotation:
        ManualRotateMode = 1;
        part->canvas->setCursor(Qt::CrossCursor);
        break;
    case kStraighten:
        StraightenSplitParts();
        ShowCurrentSplitPart();
        break;
    default: break;
    }
}

void RotateCurrentSplitPart(float angle)
{
    const std::optional<SplitPart> part = CurrentSplitPart();
    if (!part) return;
    const float total = FoldedTotal(part->record->angle, angle);
    if (!std::isfinite(total)) return;
    if (IsQuarterTotal(total))
        FoldIntoPicture(*part, total);
    else
        ShowFreeTurn(*part, total);
}

void AddCroppedPartTab()
{
    SplitControls* ui = SplitUi();
    if (!ui) return;
    Canvas* canvas = CopyTemplateCanvas(*ui);
    if (!DrawCropCut(*canvas)) {
        delete canvas;
        return;
    }
    // Record and canvas are appended as a pair before the tab is made. A failed cut returns
    // earlier, with its canvas deleted and neither list grown.
    PartRecords->append(PartRecord{canvas->Snapshot(), 0.0f});
    canvas->show();
    PartCanvases->append(canvas);
    AddPartTab();
}

void OnSplitCanvasLeftButtonDown(Canvas* canvas, int x, int y)
{
    SplitControls* ui = SplitUi();
    if (!ui || ManualRotateMode != 1) return;
    ManualRotateDragging = 1;
    ManualRotatePressPoint = Point{x, y};
    for (LineControl* line : {ui->线1, ui->线2}) {
        line->setParent(canvas);  // hidden until the first move
        line->move(x, y);
    }
    // The grab keeps moves and the release coming when the pointer leaves the canvas;
    // ReleaseMouseCapture must end it.
    canvas->grabMouse();
}

void OnSplitCanvasMouseMove(int x, int y)
{
    SplitControls* ui = SplitUi();
    // Under the capture, positions beyond the left or top edge come negative.
    if (!ui || ManualRotateDragging != 1 || x < 0 || y < 0) return;
    PlaceDragLines(*ui, x, y);
    const float a = DragAngleOf(x - ManualRotatePressPoint.x, y - ManualRotatePressPoint.y).shown;
    if (std::abs(double(a) - double(ManualRotateAngle)) <= kTolerance) return;
    ManualRotateAngle = a;
    SetStatusText(QStringLiteral("当前角度 ") + QString::number(a));
    RepaintOnly();
}

void OnSplitCanvasLeftButtonUp(int x, int y)
{
    SplitControls* ui = SplitUi();
    if (!ui || ManualRotateDragging != 1) return;
    // Both flags and the capture are cleared before the turn, which runs events and must not find
    // a drag still active.
    ManualRotateDragging = 0;
    HideDragLines(*ui);
    ManualRotateMode = 0;
    ReleaseMouseCapture();
    const DragAngle drag = DragAngleOf(x - ManualRotatePressPoint.x, y - ManualRotatePressPoint.y);
    // A click without movement has no direction to level. The mode has ended by now, so the tool
    // button must be pressed again for another try.
    if (!drag.turn) {
        DefaultPointerOnCurrentPart();
        SetStatusText(QStringLiteral("旋转角度错误，点击鼠标左键不放，调整好角度后松开按键"));
        return;
    }
    RotateCurrentSplitPart(*drag.turn);
    RepaintOnly();
    ShowCurrentSplitPart();
    DefaultPointerOnCurrentPart();
    SetStatusText(QString());
}
