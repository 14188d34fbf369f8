#include "platform/window_frame.h"

#include <QMargins>
#include <QWidget>
#include <QWindow>

namespace {
QMargins FrameMargins(const QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}
}  // namespace

QSize ClientSizeForOuter(const QWidget* window, QSize outer)
{
    const QMargins frame = FrameMargins(window);
    return {outer.width() - frame.left() - frame.right(), outer.height() - frame.top() - frame.bottom()};
}

void SetOuterSize(QWidget* window, int width, int height)
{
    window->resize(ClientSizeForOuter(window, QSize(width, height)));
}
