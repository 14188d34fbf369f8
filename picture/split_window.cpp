/*
 * Runs the modal split window from its opening to its destruction and shows one canvas at a time
 * under its tabs. A menu item ticks a mode and opens the window; the creation step reads that
 * tick, splits the page and selects tab 0. Tab, resize and scroll events then lead back to placing
 * and clipping the canvas of the current tab. Handlers reach the controls through SplitUi, which
 * gives null outside the open period, so late events do nothing.
 */
#include "picture/split_window.h"

#include "app/globals.h"
#include "picture/crop_window.h"
#include "picture/part_editing.h"
#include "picture/split_parts.h"
#include "picture/split_saving.h"
#include "platform/canvas.h"
#include "platform/line_control.h"
#include "ui/main_ui.h"

#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QRegion>
#include <QSignalBlocker>

#include <algorithm>

namespace {
constexpr int kCanvasTop = 136;
constexpr int kScrollBarThickness = 18;

// Values are the button indexes that OnSplitToolbarButtonClick receives; 5 has no entry and falls
// to the default case.
enum SplitButton { kTwo = 1, kFour = 2, kSix = 3, kNine = 4, kSaveCurrent = 6, kSaveAll = 7 };

// Between closing and destruction open is false while exists is still true: handlers already do
// nothing, yet a second window cannot start.
struct SplitWindowState {
    SplitControls ui;
    bool exists = false;  // from creation until the window is destroyed
    bool open = false;    // until it closes
};

SplitWindowState& State()
{
    static SplitWindowState state;
    return state;
}

// The canvas the current tab shows: part c, or the whole picture on tab 0.
Canvas* ShownCanvas(const SplitControls& ui)
{
    // Tab c belongs to list entry c - 1. The result is null when the list is shorter than the tabs
    // or the canvas is gone.
    const int c = ui.高级选择夹1->currentIndex();
    if (c <= 0) return WholePictureCanvas;
    return c <= PartCanvases->size() ? (*PartCanvases)[c - 1].data() : nullptr;
}

// A scrolled canvas shows only inside the canvas area, never over the controls around it.
void ClipToCanvasArea(const SplitControls& ui, Canvas* canvas)
{
    // The area is in window coordinates but a mask is in the canvas's own, hence the shift by
    // minus its position. Scrolled down by 50, the canvas stands at y = 86 and its mask starts at
    // its row 50.
    const QRect area(0, kCanvasTop, ui.纵向滚动条1->x(), ui.横向滚动条1->y() - kCanvasTop);
    canvas->setMask(QRegion(area.translated(-canvas->pos())));
}

void HideEveryCanvas()
{
    if (WholePictureCanvas) WholePictureCanvas->hide();
    for (const UnitReference& canvas : *PartCanvases)
        if (canvas) canvas->hide();
}

// The mode ticked in 分割菜单, in the order the opening looks at the items; none without them.
std::optional<SplitMode> TickedSplitMode(bool* manual)
{
    const MainControls& m = MainUi();
    *manual = false;
    // With several items ticked the first in this order wins, and manual is looked at only when
    // none of these is.
    const std::pair<QAction*, SplitMode> items[] = {{m.两等份横, SplitMode::TopAndBottom},
                                                    {m.四等份, SplitMode::Four},
                                                    {m.六等份, SplitMode::Six},
                                                    {m.九等份, SplitMode::Nine},
                                                    {m.两等分竖, SplitMode::LeftAndRight}};
    for (const auto& [item, mode] : items)
        if (item && item->isChecked()) return mode;
    *manual = m.手动裁减 && m.手动裁减->isChecked();
    return std::nullopt;
}

void TickSplitMenuItem(QAction* MainControls::*item)
{
    MainControls& m = MainUi();
    for (QAction* MainControls::*each : {&MainControls::两等份横, &MainControls::两等分竖, &MainControls::四等份,
                                         &MainControls::六等份, &MainControls::九等份, &MainControls::手动裁减})
        if (m.*each) (m.*each)->setChecked(each == item);
}

void TickAndOpen(QAction* MainControls::*item)
{
    // The tick comes first because the opening reads the mode from it. While a split window
    // exists, only the tick changes.
    TickSplitMenuItem(item);
    OpenSplitPictureWindow();
}
}  // namespace

void OpenSplitPictureWindow()
{
    SplitWindowState& s = State();
    if (s.exists) return;
    QWidget* parent = MainUi().window ? static_cast<QWidget*>(MainUi().window) : QApplication::activeWindow();
    std::unique_ptr<QDialog> window = CreateSplitWindow(&s.ui, parent);
    // Set before the creation step, whose calls get the controls from SplitUi and would otherwise
    // find none.
    s.exists = s.open = true;
    BindSplitWindowEvents(s.ui);
    QObject::connect(window.get(), &QDialog::finished, window.get(), [] { OnSplitWindowDestroying(); });
    SetCroppedPartHandler(AddCroppedPartTab);
    OnSplitWindowCreated();
    // The parent may go while the window runs, taking the window with it.
    const QPointer<QDialog> alive = window.get();
    window->exec();
    // Covers an exec that ends without the finished signal, for instance when the dialog was
    // destroyed under it.
    if (s.open) OnSplitWindowDestroying();
    // A dialog already deleted with its parent must not be deleted again by the unique_ptr.
    if (!alive) (void)window.release();
    window.reset();
    s.ui = SplitControls{};
    s.exists = false;
}

SplitControls* SplitUi()
{
    SplitWindowState& s = State();
    return s.open ? &s.ui : nullptr;
}

void OnSplitWindowCreated()
{
    ClearSplitParts();
    bool manual = false;
    // With nothing ticked there are no parts and ManualSplit keeps its earlier value.
    const std::optional<SplitMode> mode = TickedSplitMode(&manual);
    if (mode) {
        SplitPage(*mode);
        ManualSplit = 0;
    } else if (manual) {
        PrepareManualSplit();
        ManualSplit = 1;
    }
    // Must follow the split, since the records are built from the part canvases.
    CollectPartPictures();
    SelectSplitTab(0);
}

void OnSplitWindowResized()
{
    SplitControls* ui = SplitUi();
    if (!ui) return;
    const int cw = ui->window->width(), ch = ui->window->height();
    ui->高级选择夹1->resize(cw, ui->高级选择夹1->height());
    // 174 is kCanvasTop + 38, so a bar starting at kCanvasTop ends where the horizontal one
    // begins: at height 600 it is 426 long and 136 + 426 = 562 = 600 - 38.
    ui->纵向滚动条1->setGeometry(ui->高级选择夹1->width() - kScrollBarThickness, ui->纵向滚动条1->y(),
                                 kScrollBarThickness, ch - 174);
    ui->横向滚动条1->setGeometry(ui->横向滚动条1->x(), ch - 38, cw - kScrollBarThickness, kScrollBarThickness);
    ui->遮挡->move(cw - kScrollBarThickness, ch - 38);
    ui->工具条2->resize(cw, ui->工具条2->height());
    // A status bar keeps to the window's bottom edge, below the scroll bars.
    ui->状态条1->setGeometry(0, ch - 21, cw - 1, 20);
    // Comes last because the clipping and the scroll ranges are computed from the bars' new
    // geometry; it also scrolls back to the origin.
    ShowCurrentSplitPart();
}

void OnSplitWindowDestroying()
{
    SplitWindowState& s = State();
    // Cleared first, so that a loop still running events, such as SaveAllSplitParts, finds SplitUi
    // null and stops.
    s.open = false;
    SetCroppedPartHandler(nullptr);
    PartCanvases->clear();
}

void OnSplitToolbarButtonClick(int index)
{
    SplitControls* ui = SplitUi();
    if (!ui) return;
    switch (index) {
    case kTwo:
        ResplitPage(ui->横向分割->isChecked() ? SplitMode::TopAndBottom : SplitMode::LeftAndRight);
        break;
    case kFour: ResplitPage(SplitMode::Four); break;
    case kSix: ResplitPage(SplitMode::Six); break;
    case kNine: ResplitPage(SplitMode::Nine); break;
    case kSaveCurrent: SaveCurrentSplitPart(); break;
    // Runs events between saves, so the window may have closed by its return; ui must not be used
    // after it.
    case kSaveAll: SaveAllSplitParts(); break;
    default: break;  // 0 "手动分割" has no action: the manual mode comes from 分割菜单
    }
}

void OnSplitToolbar1DropDown(int index)
{
    SplitControls* ui = SplitUi();
    if (ui && index == kTwo) ui->二等份菜单->popup(QCursor::pos());
}

void OnSplitHorizontalMenuSelected()
{
    SplitControls* ui = SplitUi();
    if (!ui) return;
    // The two check marks exclude each other and are what a later click on the kTwo button reads
    // to choose the direction.
    ui->横向分割->setChecked(true);
    ui->竖向分割->setChecked(false);
    ResplitPage(SplitMode::TopAndBottom);
}

void OnSplitVerticalHalvesMenuSelected()
{
    SplitControls* ui = SplitUi();
    if (!ui) return;
    ui->竖向分割->setChecked(true);
    ui->横向分割->setChecked(false);
    ResplitPage(SplitMode::LeftAndRight);
}

void OnSplitTabChanged()
{
    SplitControls* ui = SplitUi();
    if (!ui) return;
    // A manual rotation never carries over to another tab: its mode, drag, guide lines, mouse grab
    // and cursors are all dropped here.
    ManualRotateMode = 0;
    ManualRotateDragging = 0;
    ui->线1->hide();
    ui->线2->hide();
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
    for (const UnitReference& canvas : *PartCanvases)
        if (canvas) canvas->unsetCursor();
    ShowCurrentSplitPart();
}

void ShowCurrentSplitPart()
{
    SplitControls* ui = SplitUi();
    if (!ui) return;
    Canvas* shown = ShownCanvas(*ui);
    // Leaves before anything is hidden, so the previous canvas stays visible when the tab has
    // none.
    if (!shown) return;
    HideEveryCanvas();
    ui->纵向滚动条1->setValue(0);
    ui->横向滚动条1->setValue(0);
    shown->show();
    // Needed even after the bars are zeroed: a bar already at 0 emits no change, and the canvas
    // could stand elsewhere.
    shown->move(0, kCanvasTop);
    ClipToCanvasArea(*ui, shown);
    // A canvas smaller than the area does not scroll.
    ui->纵向滚动条1->setRange(0, std::max(0, shown->height() - ui->纵向滚动条1->height()));
    // A canvas 1000 wide over a bar 782 long scrolls from 0 to 218, which brings its right edge to
    // the bar's end.
    ui->横向滚动条1->setRange(0, std::max(0, shown->width() - ui->横向滚动条1->width()));
}

void OnSplitHScrollChanged()
{
    SplitControls* ui = SplitUi();
    if (!ui) return;
    if (Canvas* shown = ShownCanvas(*ui)) {
        // Only x changes, keeping the vertical scroll; the mask moves with the canvas and so has
        // to be set again.
        shown->move(0 - ui->横向滚动条1->value(), shown->y());
        ClipToCanvasArea(*ui, shown);
    }
}

void OnSplitVScrollChanged()
{
    SplitControls* ui = SplitUi();
    if (!ui) return;
    if (Canvas* shown = ShownCanvas(*ui)) {
        shown->move(shown->x(), kCanvasTop - ui->纵向滚动条1->value());
        ClipToCanvasArea(*ui, shown);
    }
}

void SelectSplitTab(int index)
{
    SplitControls* ui = SplitUi();
    if (!ui) return;
    {
        // With the tab signal blocked, the change handler runs exactly once through the call
        // below, even when index is already current and Qt would emit nothing.
        const QSignalBlocker blocker(ui->高级选择夹1);
        ui->高级选择夹1->setCurrentIndex(index);
    }
    OnSplitTabChanged();
}

void OnSplitTwoHorizontalMenuSelected()
{
    TickAndOpen(&MainControls::两等份横);
}

void OnSplitTwoVerticalMenuSelected()
{
    TickAndOpen(&MainControls::两等分竖);
}

void OnSplitFourPartsMenuSelected()
{
    TickAndOpen(&MainControls::四等份);
}

void OnMainSplitSixMenuSelected()
{
    TickAndOpen(&MainControls::六等份);
}

void OnSplitNinePartsMenuSelected()
{
    TickAndOpen(&MainControls::九等份);
}

void OnSplitManualCropMenuSelected()
{
    // Opens with the whole picture only; parts appear as the crop window hands its frames to
    // AddCroppedPartTab.
    TickAndOpen(&MainControls::手动裁减);
}
