#pragma once
// Turns a tool bar's actions into button indexes, separators counted, the way the handlers
// receive them. The drop-down arrow of a button raises dropDownClicked and shows no menu.
#include <QHash>
#include <QList>
#include <QSet>
#include <QObject>

class QAction;
class QToolBar;
class QToolButton;

class ToolBarIndexEmitter : public QObject {
    Q_OBJECT
public:
    // actions: the bar's actions in button order, separators included.
    ToolBarIndexEmitter(QToolBar* bar, const QList<QAction*>& actions);

    // Gives the button at index a drop-down arrow.
    void AddDropDownArrow(int index);
    // Suppresses the tool tip that Qt derives from the caption.
    void HideTip(int index);

    QToolButton* ButtonAt(int index) const;

Q_SIGNALS:
    void buttonClicked(int index);
    void dropDownClicked(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolBar* bar_;
    QList<QAction*> actions_;
    QHash<const QObject*, int> dropDowns_;  // button -> index
    QSet<const QObject*> hiddenTips_;
};
