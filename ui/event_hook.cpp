/*
 * Runs a handler on one event type through an event filter that is a child of its target, so it
 * dies with the target and nobody removes it.
 */
#include "ui/event_hook.h"

#include <QObject>

namespace {
class EventHook : public QObject {
public:
    EventHook(QObject* target, QEvent::Type type, std::function<void()> handler)
        : QObject(target), type_(type), handler_(std::move(handler))
    {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == type_) handler_();
        // Resize arrives after the geometry has changed, so the handler reads the new size.
        return false;
    }

private:
    QEvent::Type type_;
    std::function<void()> handler_;
};
}  // namespace

void OnEvent(QObject* target, QEvent::Type type, std::function<void()> handler)
{
    new EventHook(target, type, std::move(handler));
}
