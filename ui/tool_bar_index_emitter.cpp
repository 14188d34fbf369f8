/*
 * Reports tool bar clicks as positions in the action list. Ordinary clicks arrive through
 * QAction::triggered, connected in the constructor, while arrow presses and tool tips are caught
 * by an event filter on the buttons. AddDropDownArrow and HideTip record a button and install that
 * filter, so the bar must already have its buttons. The emitter is a child of the bar and is
 * deleted with it.
 */
#include "ui/tool_bar_index_emitter.h"

#include <QAction>
#include <QMouseEvent>
#include <QStyleOptionToolButton>
#include <QToolBar>
#include <QToolButton>

ToolBarIndexEmitter::ToolBarIndexEmitter(QToolBar* bar, const QList<QAction*>& actions)
    : QObject(bar), bar_(bar), actions_(actions)
{
    for (int i = 0; i < actions_.size(); ++i) {
        // A separator is skipped but keeps its number, so later buttons do not move up.
        if (actions_[i]->isSeparator()) continue;
        connect(actions_[i], &QAction::triggered, this, [this, i] { Q_EMIT buttonClicked(i); });
    }
}

QToolButton* ToolBarIndexEmitter::ButtonAt(int index) const
{
    if (index < 0 || index >= actions_.size()) return nullptr;
    // A separator's widget is not a QToolButton, so the cast yields nullptr for it.
    return qobject_cast<QToolButton*>(bar_->widgetForAction(actions_[index]));
}

void ToolBarIndexEmitter::AddDropDownArrow(int index)
{
    QToolButton* button = ButtonAt(index);
    if (!button) return;
    button->setPopupMode(QToolButton::MenuButtonPopup);
    dropDowns_.insert(button, index);
    button->installEventFilter(this);
}

void ToolBarIndexEmitter::HideTip(int index)
{
    QToolButton* button = ButtonAt(index);
    if (!button) return;
    hiddenTips_.insert(button);
    // Installing the filter again on a button that also has an arrow does not make it run twice.
    button->installEventFilter(this);
}

bool ToolBarIndexEmitter::eventFilter(QObject* watched, QEvent* event)
{
    // Buttons are known by pointer only: they still get events while the bar is destroyed.
    if (event->type() == QEvent::ToolTip && hiddenTips_.contains(watched)) return true;
    // The second press of a quick pair arrives as a double click, so both types count as arrow
    // presses.
    if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) &&
        dropDowns_.contains(watched)) {
        const int index = dropDowns_.value(watched);
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* button = static_cast<QToolButton*>(watched);
        QStyleOptionToolButton option;
        option.initFrom(button);
        option.subControls = QStyle::SC_ToolButton | QStyle::SC_ToolButtonMenu;
        option.features = QStyleOptionToolButton::MenuButtonPopup;
        const QRect arrow =
            button->style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButtonMenu, button);
        if (mouse->button() == Qt::LeftButton && arrow.contains(mouse->position().toPoint())) {
            Q_EMIT dropDownClicked(index);
            // Consuming the press keeps it from the button, so an arrow click does not also raise
            // buttonClicked.
            return true;
        }
    }
    return false;
}
