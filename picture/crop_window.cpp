/*
 * Runs both crop windows through one set of routines, with a CropInstance holding the state of
 * each kind. Opening creates the controls, binds the events, shows the picture and then blocks in
 * exec, so the mouse and button handlers run inside that modal loop. The mouse handlers change the
 * frame through the crop_frame functions and copy it onto the line widgets. The button leaves the
 * corners in globals, which DrawCropCut reads together with CropScale and CropSourcePicture. Both
 * windows share these globals, so a cut must be made before another picture or frame replaces
 * them.
 */
#include "picture/crop_window.h"

#include "app/globals.h"
#include "picture/image_object.h"
#include "platform/bmp_codec.h"
#include "platform/canvas.h"

#include <QApplication>
#include <QPointer>

#include <algorithm>

namespace {
// One instance's state: its program-wide drag variables and image object, and while the
// window is open its controls and frame.
struct CropInstance {
    // These references bind to the globals named in Instance, so a change made here is seen
    // wherever those variables are used.
    int& dragging;
    short& handle;
    int& newFrame;
    Point& anchor;
    std::unique_ptr<ImageObject>& image;
    CropControls ui;
    CropFrame frame;
    // The mouse move, canvas press and button handlers test this before they touch ui, which is
    // reset once the window has gone.
    bool open = false;
};

CropInstance& Instance(CropWindowKind kind)
{
    static CropInstance main{MainCropDragging, MainCropHandle, MainCropNewFrame, MainCropAnchor, MainCropImage, {}, {}};
    static CropInstance part{PartCropDragging, PartCropHandle, PartCropNewFrame, PartCropAnchor, PartCropImage, {}, {}};
    return kind == CropWindowKind::Main ? main : part;
}

std::function<void()>& CroppedPartHandler()
{
    static std::function<void()> handler;
    return handler;
}

void ShowFrameLines(CropInstance& w)
{
    w.ui.上->setGeometry(w.frame.上.left, w.frame.上.top, w.frame.上.width, w.frame.上.height);
    w.ui.下->setGeometry(w.frame.下.left, w.frame.下.top, w.frame.下.width, w.frame.下.height);
    w.ui.左->setGeometry(w.frame.左.left, w.frame.左.top, w.frame.左.width, w.frame.左.height);
    w.ui.右->setGeometry(w.frame.右.left, w.frame.右.top, w.frame.右.width, w.frame.右.height);
}

bool ShowCropPicture(CropWindowKind kind)
{
    CropInstance& w = Instance(kind);
    w.ui.画板1->setCursor(CropCursor());
    if (!w.image) return false;
    ImageObject& image = *w.image;
    if (!image.LoadFromBytes(CropSourcePicture)) return false;
    const int h = image.Height(), width = image.Width();
    if (h <= 0 || width <= 0) return false;
    const QByteArray shown = image.ToBytes();
    if (shown.isEmpty()) return false;

    // A picture far wider than tall would need a canvas no picture may have.
    const double scaledWidth = width * 600.0 / h;
    if (scaledWidth > kMaxBmpSide) return false;
    // Canvas pixels per picture pixel, with the height taken as 600: a picture 1200 high gives
    // 0.5. It is set after the last refusal, so a refused picture leaves the previous scale in
    // place.
    CropScale = 600.0f / static_cast<float>(h);
    // A picture 1 wide and 1200 high would come to 0.5 and be cut to 0, hence the minimum of 1.
    const int canvasWidth = std::max(1, static_cast<int>(scaledWidth));
    w.ui.画板1->resize(canvasWidth, w.ui.画板1->height());
    // The client area is exactly as wide as the canvas; the height stays.
    w.ui.window->setFixedSize(canvasWidth, w.ui.window->height());
    w.ui.画板1->DrawPictureBytes(shown, 0, 0, w.ui.画板1->width(), w.ui.画板1->height());
    w.ui.按钮1->resize(std::max(0, w.ui.window->width() - 16), w.ui.按钮1->height());
    return true;
}

void OpenCropWindow(CropWindowKind kind)
{
    CropInstance& w = Instance(kind);
    // A second opening of the same kind would overwrite the controls and frame of the running
    // window. The other kind has its own instance.
    if (w.open) return;
    QWidget* parent = QApplication::activeWindow();
    std::unique_ptr<QDialog> window = CreateCropWindow(&w.ui, parent);
    w.frame = DesignCropFrame();
    BindCropWindowEvents(w.ui, kind);
    const bool shown = kind == CropWindowKind::Main ? OnMainCropWindowCreated() : OnPartCropWindowCreated();
    // The parent may go while the window runs, taking the window with it.
    const QPointer<QDialog> alive = window.get();
    if (shown) {
        // Set only after the picture is shown, so a canvas event that arrives during creation
        // finds the window closed and is ignored.
        w.open = true;
        window->exec();
    }
    w.open = false;
    // The controls go with the dialog, so the pointers to them are dropped first.
    w.ui = CropControls{};
    // QPointer turns null once the dialog has been destroyed. Ownership is then given up, because
    // reset would delete it a second time.
    if (!alive) (void)window.release();
    window.reset();
}

// Needs the canvas for its size, so it must run while the window exists. The corners are written
// through CropTopLeft and CropBottomRight, which must already hold points.
void HandFrameBack(CropInstance& w)
{
    CropConfirmed = 1;
    CropFrameCorners(w.frame, CropTopLeft.get(), CropBottomRight.get());
    LimitCropCornersToCanvas(CropTopLeft.get(), CropBottomRight.get(), w.ui.画板1->width(), w.ui.画板1->height());
}

// The window takes no more input once closing; its modal loop ends after this handler.
void CloseCropWindow(CropInstance& w)
{
    w.open = false;
    w.ui.window->accept();
}
}  // namespace

void OpenMainCropWindow()
{
    OpenCropWindow(CropWindowKind::Main);
}

void OpenPartCropWindow()
{
    OpenCropWindow(CropWindowKind::Part);
}

bool OnMainCropWindowCreated()
{
    return ShowCropPicture(CropWindowKind::Main);
}

bool OnPartCropWindowCreated()
{
    return ShowCropPicture(CropWindowKind::Part);
}

// Only notes which handle is held; the canvas move handler does the work, and the release handler
// ends the drag.
void OnCropHandleMouseDown(CropWindowKind kind, int code)
{
    CropInstance& w = Instance(kind);
    w.dragging = 1;
    w.handle = static_cast<short>(code);
}

void OnCropCanvasLeftButtonDown(CropWindowKind kind, int x, int y)
{
    CropInstance& w = Instance(kind);
    if (!w.open) return;
    w.newFrame = 1;
    w.anchor = ClampIntoCanvas({x, y}, w.ui.画板1->width(), w.ui.画板1->height());
    // Zero lengths hide the old frame until the first mouse move lays the new one.
    w.frame.上.width = 0;
    w.frame.下.width = 0;
    w.frame.左.height = 0;
    w.frame.右.height = 0;
    ShowFrameLines(w);
    for (QWidget* line : {w.ui.上, w.ui.下, w.ui.左, w.ui.右}) line->show();
}

void OnCropCanvasMouseMove(CropWindowKind kind, int x, int y)
{
    CropInstance& w = Instance(kind);
    if (!w.open) return;
    const Point mouse = ClampIntoCanvas({x, y}, w.ui.画板1->width(), w.ui.画板1->height());
    // A new frame takes precedence over a held handle. With neither flag set the mouse is just
    // passing over the canvas.
    if (w.newFrame == 1)
        DrawCropFrameFromAnchor(w.frame, w.anchor, mouse);
    else if (w.dragging == 1)
        DragCropHandle(w.frame, w.handle, mouse);
    else
        return;
    ShowFrameLines(w);
}

void OnCropCanvasLeftButtonUp(CropWindowKind kind)
{
    CropInstance& w = Instance(kind);
    // Cleared before the open test: the flags outlive the window, and a drag left set would carry
    // over into the next one.
    w.newFrame = 0;
    w.dragging = 0;
    if (!w.open) return;
    const auto places = PlaceCropHandles(w.frame);
    const auto handles = w.ui.Handles();
    // places[i] belongs to handle code i + 1, so Handles() has to list the labels in code order.
    for (int i = 0; i < 8; ++i) handles[i]->move(places[i].x, places[i].y);
    for (QLabel* handle : handles) handle->show();
    w.ui.画板1->unsetCursor();
}

void OnMainCropButtonClick()
{
    CropInstance& w = Instance(CropWindowKind::Main);
    if (!w.open) return;
    HandFrameBack(w);
    CloseCropWindow(w);
}

void OnPartCropButtonClick()
{
    CropInstance& w = Instance(CropWindowKind::Part);
    if (!w.open) return;
    HandFrameBack(w);
    if (ManualSplit == 1) {
        // Called after HandFrameBack, so the handler finds the new corners in the globals. Calling
        // an empty std::function would throw, hence the test.
        if (CroppedPartHandler()) CroppedPartHandler()();
        return;
    }
    CloseCropWindow(w);
}

// The pointer leads into a static instance whose controls are reset on closing, so ask for it
// again instead of keeping it.
CropControls* CropUi(CropWindowKind kind)
{
    CropInstance& w = Instance(kind);
    return w.open ? &w.ui : nullptr;
}

const CropFrame* CropFrameOf(CropWindowKind kind)
{
    CropInstance& w = Instance(kind);
    return w.open ? &w.frame : nullptr;
}

void SetCroppedPartHandler(std::function<void()> handler)
{
    CroppedPartHandler() = std::move(handler);
}

bool DrawCropCut(Canvas& target)
{
    if (!CropTopLeft || !CropBottomRight) return false;
    CropCut cut;
    if (!ComputeCropCut(CropScale, *CropTopLeft, *CropBottomRight, &cut)) return false;
    // A frame lies inside the crop canvas, so a cut never exceeds the picture by much.
    if (cut.width <= 0 || cut.height <= 0 || cut.width > 2 * kMaxBmpSide || cut.height > 2 * kMaxBmpSide)
        return false;
    // Cuts from the source picture and not from the scaled display, so the result keeps full
    // resolution. Decoding comes before the resize because a failure must leave the target
    // untouched.
    const QImage picture = DecodeBmp(CropSourcePicture);
    if (picture.isNull()) return false;
    target.resize(cut.width, cut.height);
    // Resizing keeps the canvas's old content, which the margins of a frame on an edge would show.
    target.MutableImage().fill(Qt::white);
    // For a frame away from the top left, x and y are negative: the picture starts outside the
    // canvas and the framed part lands at the margin.
    target.DrawPicture(picture, cut.x, cut.y);
    return true;
}
