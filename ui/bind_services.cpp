/*
 * Connects the detect and update menu items and the advert timer to their handlers, and makes two
 * labels clickable. QLabel has no clicked signal, so an event filter watches its mouse events.
 */
#include "services/device_report.h"
#include "services/update_check.h"
#include "ui/bindings.h"
#include "ui/main_ui.h"

#include <QMouseEvent>

namespace {
// Runs handler when the left mouse button goes down or up (type) on target.
class LeftButtonHook : public QObject {
public:
    // The target becomes the hook's parent, so the hook lives exactly as long as the label and
    // needs no other owner.
    LeftButtonHook(QObject* target, QEvent::Type type, void (*handler)())
        : QObject(target), type_(type), handler_(handler)
    {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The cast is valid only because the type is compared first, and type_ must therefore be a
        // mouse button event.
        if (event->type() == type_ && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) handler_();
        // The event is only observed; the label still receives it.
        return false;
    }

private:
    QEvent::Type type_;
    void (*handler_)();
};
}  // namespace

void BindServicesEvents(MainControls& ui)
{
    QObject::connect(ui.检测, &QAction::triggered, ui.window, [] { OnMainDetectMenuSelected(); });
    QObject::connect(ui.更新, &QAction::triggered, ui.window, [] { OnMainUpdateMenuSelected(); });
    QObject::connect(ui.广告时钟, &QTimer::timeout, ui.window, [] { OnMainAdvertTimer(); });
    new LeftButtonHook(ui.标签16, QEvent::MouseButtonPress, OnMainUpdateLabelClick);
    new LeftButtonHook(ui.广告图片, QEvent::MouseButtonRelease, OnMainAdvertPictureMouseUp);
}
