/*
 * Turns outer window sizes into the frameless sizes that QWidget::resize expects, and corrects
 * them once the frame is known. SetOuterSize resizes at once with the current margins and, if the
 * window is not visible, records the requested and the applied size as properties on it. A
 * FrameWatcher reads both at the first exposure, resizes again if needed and then removes itself.
 */
#include "platform/window_frame.h"

#include <QEvent>
#include <QMargins>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace {
constexpr char kPendingOuterSize[] = "pendingOuterSize";
constexpr char kAppliedSize[] = "appliedSizeForOuter";

QMargins FrameMargins(const QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

// Re-applies the pending outer size at the window's first exposure, when the frame is known.
class FrameWatcher : public QObject {
public:
    explicit FrameWatcher(QWidget* window) : QObject(window), window_(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The native window may not exist before Show, so the filter for Expose can be attached to
        // it only here.
        if (watched == window_ && event->type() == QEvent::Show && window_->windowHandle())
            window_->windowHandle()->installEventFilter(this);
        if (watched == window_->windowHandle() && event->type() == QEvent::Expose && window_->windowHandle()->isExposed()) {
            const QSize outer = window_->property(kPendingOuterSize).toSize();
            const QSize applied = window_->property(kAppliedSize).toSize();
            window_->setProperty(kPendingOuterSize, QVariant());
            window_->setProperty(kAppliedSize, QVariant());
            // A size set since then by other means stands.
            if (outer.isValid() && window_->size() == applied) window_->resize(ClientSizeForOuter(window_, outer));
            window_->windowHandle()->removeEventFilter(this);
            window_->removeEventFilter(this);
            // Deletion is deferred because this object's own eventFilter is still running.
            deleteLater();
        }
        return false;
    }

private:
    QWidget* window_;
};
}  // namespace

QSize ClientSizeForOuter(const QWidget* window, QSize outer)
{
    const QMargins frame = FrameMargins(window);
    // With margins of 8 left, right and bottom and 31 on top, an outer 800 x 600 gives 784 x 561.
    return {outer.width() - frame.left() - frame.right(), outer.height() - frame.top() - frame.bottom()};
}

void SetOuterSize(QWidget* window, int width, int height)
{
    window->resize(ClientSizeForOuter(window, QSize(width, height)));
    if (window->isVisible()) return;
    // A valid pending size means a watcher is already waiting; a further call just overwrites the
    // sizes it will read.
    if (!window->property(kPendingOuterSize).isValid()) new FrameWatcher(window);
    window->setProperty(kPendingOuterSize, QSize(width, height));
    // Read back from the window, since its minimum or maximum size may have changed the size asked
    // for.
    window->setProperty(kAppliedSize, window->size());
}
