/*
 * Builds the crop dialog and turns mouse input on it into calls to the crop handlers.
 * CreateCropWindow fills the caller's CropControls with pointers into the dialog it returns, so
 * they are valid only while that dialog lives; BindCropWindowEvents must come after it. Presses,
 * moves and releases reach the handlers either from the canvas or from eight small handles on it,
 * in canvas coordinates both ways. CropWindowKind travels with each call, so one dialog serves two
 * uses.
 */
#include "ui/crop_window_ui.h"

#include "picture/crop_window.h"
#include "platform/canvas.h"
#include "platform/window_frame.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace {
// Includes the title bar and frame; the client size is worked out from it when the dialog is made.
constexpr QSize kOuterSize(463, 660);

template <typename T>
T* Named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromUtf8(name));
    return widget;
}

QWidget* MakeLine(QWidget* parent, const char* name, QRect box)
{
    auto* line = Named(new QWidget(parent), name);
    // A plain child widget paints no background by default, so without this the black palette
    // colour would not show.
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, Qt::black);
    line->setPalette(pal);
    // Presses on a line are presses on the canvas beneath it.
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->setGeometry(box);
    line->hide();
    return line;
}

QLabel* MakeHandle(QWidget* parent, const char* name, QPoint at, Qt::CursorShape cursor)
{
    auto* handle = Named(new QLabel(parent), name);
    handle->setAutoFillBackground(true);
    QPalette pal = handle->palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 128));
    handle->setPalette(pal);
    handle->setCursor(cursor);
    handle->setGeometry(at.x(), at.y(), 5, 5);
    handle->hide();
    return handle;
}

// Turns the mouse events of a handle into the handle press and the canvas moves and release.
class HandleMouse : public QObject {
public:
    // code tells the press handler which handle was taken, from 1 to 8. The parent is the handle
    // itself, so the filter is freed with it.
    HandleMouse(QObject* parent, Canvas* canvas, CropWindowKind kind, int code)
        : QObject(parent), canvas_(canvas), kind_(kind), code_(code) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const auto type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
            type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
            return false;
        auto* e = static_cast<QMouseEvent*>(event);
        auto* handle = static_cast<QWidget*>(watched);
        // Positions arrive relative to the handle. For a handle at (168, 16), a point (2, 3)
        // inside it becomes (170, 19) on the canvas.
        const QPoint p = handle->mapTo(canvas_, e->position().toPoint());
        // Qt sends a double-click event in place of the second quick press, so it has to count as
        // a press or that drag would not start.
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
            if (e->button() == Qt::LeftButton) OnCropHandleMouseDown(kind_, code_);
        } else if (type == QEvent::MouseMove) {
            // Qt keeps sending moves to the handle that was pressed, even outside it, so the drag
            // goes on through here and not through the canvas.
            OnCropCanvasMouseMove(kind_, p.x(), p.y());
        } else if (e->button() == Qt::LeftButton) {
            OnCropCanvasLeftButtonUp(kind_);
        }
        return true;  // never reaches the canvas beneath as a press of its own
    }

private:
    Canvas* canvas_;
    CropWindowKind kind_;
    int code_;
};
}  // namespace

std::unique_ptr<QDialog> CreateCropWindow(CropControls* c, QWidget* parent)
{
    auto window = std::make_unique<QDialog>(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint |
                                                        Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    *c = CropControls{};
    c->window = window.get();
    window->setObjectName(QStringLiteral("CropWindow"));
    window->setWindowTitle(QStringLiteral("图片裁减"));
    window->setModal(true);
    window->move(50, 50);
    // The window flags are set by now, and they decide which frame is subtracted from the outer
    // size.
    window->setFixedSize(ClientSizeForOuter(window.get(), kOuterSize));

    c->画板1 = Named(new Canvas(window.get(), Qt::white), "画板1");
    c->画板1->setGeometry(0, 0, 456, 600);
    c->画板1->Clear();

    c->上 = MakeLine(c->画板1, "上", {25, 8, 100, 1});
    c->下 = MakeLine(c->画板1, "下", {16, 389, 100, 1});
    c->左 = MakeLine(c->画板1, "左", {8, 8, 1, 376});
    c->右 = MakeLine(c->画板1, "右", {141, 24, 1, 376});

    // Opposite corners share a diagonal cursor: 左上 with 右下, and 右上 with 左下.
    c->左上 = MakeHandle(c->画板1, "左上", {168, 16}, Qt::SizeFDiagCursor);
    c->上中 = MakeHandle(c->画板1, "上中", {184, 16}, Qt::SizeVerCursor);
    c->右上 = MakeHandle(c->画板1, "右上", {200, 16}, Qt::SizeBDiagCursor);
    c->左中 = MakeHandle(c->画板1, "左中", {168, 32}, Qt::SizeHorCursor);
    c->右中 = MakeHandle(c->画板1, "右中", {200, 32}, Qt::SizeHorCursor);
    c->左下 = MakeHandle(c->画板1, "左下", {168, 48}, Qt::SizeBDiagCursor);
    c->下中 = MakeHandle(c->画板1, "下中", {184, 48}, Qt::SizeVerCursor);
    c->右下 = MakeHandle(c->画板1, "右下", {200, 48}, Qt::SizeFDiagCursor);

    c->按钮1 = Named(new QPushButton(QStringLiteral("裁减"), window.get()), "按钮1");
    c->按钮1->setGeometry(8, 604, 440, 24);
    // In a QDialog a push button is an auto-default one, so Enter could otherwise trigger the
    // crop.
    c->按钮1->setAutoDefault(false);
    return window;
}

void BindCropWindowEvents(CropControls& c, CropWindowKind kind)
{
    Canvas* canvas = c.画板1;
    QObject::connect(canvas, &Canvas::mousePressed, canvas, [kind](Qt::MouseButton b, int x, int y) {
        if (b == Qt::LeftButton) OnCropCanvasLeftButtonDown(kind, x, y);
    });
    QObject::connect(canvas, &Canvas::mouseMoved, canvas,
                     [kind](Qt::MouseButtons, int x, int y) { OnCropCanvasMouseMove(kind, x, y); });
    QObject::connect(canvas, &Canvas::mouseReleased, canvas, [kind](Qt::MouseButton b, int, int) {
        if (b == Qt::LeftButton) OnCropCanvasLeftButtonUp(kind);
    });
    // The codes come from the order of Handles(): the first is 1 and the eighth is 8. Reordering
    // that list changes what the press handler is told.
    const auto handles = c.Handles();
    for (int i = 0; i < 8; ++i)
        handles[i]->installEventFilter(new HandleMouse(handles[i], canvas, kind, i + 1));
    QObject::connect(c.按钮1, &QPushButton::clicked, c.window, [kind] {
        if (kind == CropWindowKind::Main)
            OnMainCropButtonClick();
        else
            OnPartCropButtonClick();
    });
}

// Draws the crop pointer in code: two overlapping corner shapes that form a square, with a
// diagonal through it.
QCursor CropCursor()
{
    QImage img(32, 32, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it must be cleared before drawing.
    img.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixels are written directly below.
        QPainter p(&img);
        const QColor black(0, 0, 0);
        // The square outline, 2 pixels thick, from (7, 7) to (24, 24).
        p.fillRect(7, 7, 18, 2, black);
        p.fillRect(7, 23, 18, 2, black);
        p.fillRect(7, 7, 2, 18, black);
        p.fillRect(23, 7, 2, 18, black);
        // The arms of the top-left corner run on to the top and left borders, those of the
        // bottom-right corner to the bottom and right borders.
        p.fillRect(7, 0, 2, 7, black);
        p.fillRect(0, 7, 7, 2, black);
        p.fillRect(23, 25, 2, 7, black);
        p.fillRect(25, 23, 7, 2, black);
    }
    // Runs from (9, 22) at i = 0 to (31, 0) at i = 22, the top right pixel; one more step would
    // leave the image.
    for (int i = 0; i <= 22; ++i) img.setPixel(9 + i, 22 - i, qRgba(0, 0, 0, 255));
    // The hot spot (9, 9) is the first pixel inside the outline, whose top and left bars cover 7
    // and 8.
    return QCursor(QPixmap::fromImage(img), 9, 9);
}
