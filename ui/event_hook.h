#pragma once
// Runs a handler whenever an object receives an event of one type, for events Qt offers no
// signal for (resize, focus, mouse on a label). The event still reaches the object.
#include <QEvent>

#include <functional>

class QObject;

void OnEvent(QObject* target, QEvent::Type type, std::function<void()> handler);
