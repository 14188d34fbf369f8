/*
 * Fits the page frame, rulers, scroll bars and centred panels to the client area of the main
 * window. Positions of the frame and bars are read from the controls themselves, and only the far
 * edges follow the window. A file-level flag stops the layout from re-entering itself through the
 * moves and resizes it makes.
 */
#include "app/main_layout.h"

#include "picture/page_view.h"
#include "ui/main_ui.h"

namespace {
constexpr int kScrollBarThickness = 18;
constexpr int kRulerStep = 10;

// Moving the window or resizing the canvases from inside the layout must not start it again.
bool g_layingOut = false;

// The destructor clears the flag on every way out of the layout. Guards do not nest, because
// LayoutMainWindow returns before making one while the flag is set.
struct LayoutGuard {
    LayoutGuard() { g_layingOut = true; }
    ~LayoutGuard() { g_layingOut = false; }
};
}  // namespace

QSize MainWindowMinimumClientSize()
{
    // The page frame starts at (304, 104) and the scroll bars at 329 and 129.
    return {400, 240};
}

void LayoutMainWindow()
{
    MainControls& ui = MainUi();
    if (!ui.window || g_layingOut) return;
    LayoutGuard guard;

    if (ui.window->y() < 0) ui.window->move(ui.window->x(), 0);

    const QSize client = ui.central->size().expandedTo(MainWindowMinimumClientSize());
    const int w = client.width();
    const int h = client.height();

    QLabel* frame = ui.图片框1;
    // With the frame at (304, 104), a client area of 800 by 600 gives it 496 by 496.
    frame->resize(w - frame->x(), h - frame->y());
    ui.画板x->resize(frame->width(), ui.画板x->height());
    ui.图片框x->resize(frame->width(), ui.图片框x->height());
    ui.画板y->resize(ui.画板y->width(), frame->height());
    ui.图片框y->resize(ui.图片框y->width(), frame->height());

    // Each bar stops 18 pixels short of the far edge, leaving the corner that 遮挡1 covers.
    QScrollBar* vertical = ui.纵向滚动条1;
    vertical->setGeometry(w - kScrollBarThickness, vertical->y(), vertical->width(),
                          h - vertical->y() - kScrollBarThickness);
    QScrollBar* horizontal = ui.横向滚动条1;
    horizontal->setGeometry(horizontal->x(), h - kScrollBarThickness, w - horizontal->x() - kScrollBarThickness,
                            horizontal->height());
    ui.遮挡1->move(w - kScrollBarThickness, h - kScrollBarThickness);

    // Integer division truncates toward zero.
    ui.图片框3->move((w - ui.图片框3->width()) / 2, (h - ui.图片框3->height()) / 2);
    ui.工具条2->resize(frame->width(), ui.工具条2->height());
    ui.图片框2->move(ui.图片框3->pos());

    DrawRulers(kRulerStep);
    UpdateScrollRanges();
}
