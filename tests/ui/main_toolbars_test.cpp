/*
 * Checks the main window's two tool bars through the actions and controls that MainUi() hands out.
 * Captions and TriggerAll turn a bar into plain lists, so one comparison covers both the order of
 * its buttons and the indexes its ToolBarIndexEmitter reports. The later tests show the window at
 * a fixed client size first, because button geometry means something only after layout, and then
 * measure buttons or send mouse events to the two halves of the split button.
 */
#include "main_window_fixture.h"
#include "ui/tool_bar_index_emitter.h"

#include <QMouseEvent>
#include <QToolButton>

namespace {
// Separators become "-", so a list compared with this one also fixes where the separators stand.
QStringList Captions(const QList<QAction*>& actions)
{
    QStringList captions;
    for (QAction* action : actions) captions.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return captions;
}

// Triggers every button in order and returns the indexes the bar reported.
QList<int> TriggerAll(ToolBarIndexEmitter* events, const QList<QAction*>& actions)
{
    QList<int> reported;
    QObject::connect(events, &ToolBarIndexEmitter::buttonClicked, events, [&](int index) { reported.append(index); });
    for (QAction* action : actions)
        if (!action->isSeparator()) action->trigger();
    return reported;
}

// Sends the press and release straight to the widget, so no real pointer or window focus is
// involved. The release names the left button as its cause but lists no button as still held,
// which is how Qt describes the last button going up.
void Click(QWidget* widget, QPoint at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

TEST_F(MainWindowTest, MainToolBarButtonsReportTheirIndexWithSeparatorsCounted)
{
    const SplitWindowCloser closer;  // 分割保存 opens the split window
    const MainControls& ui = MainUi();
    EXPECT_EQ(Captions(ui.工具条1按钮),
              QStringList({"普通扫描", "普通复印", "证件复印", "-", "自动输稿模式", "连续扫描证件", "分割保存",
                           "打开保存目录", "长图合成", "-", "自营商城", "-", "帮助中心", "联系客服", "识别图中文字"}));
    // Separators take up positions 3, 9 and 11 without reporting, so the ninth button triggered,
    // 自营商城, gives 10 and not 8.
    EXPECT_EQ(TriggerAll(ui.工具条1事件, ui.工具条1按钮), QList<int>({0, 1, 2, 4, 5, 6, 7, 8, 10, 12, 13, 14}));
}

TEST_F(MainWindowTest, ImageToolBarButtonsReportTheirIndexWithSeparatorsCounted)
{
    const MainControls& ui = MainUi();
    EXPECT_EQ(Captions(ui.工具条2按钮),
              QStringList({"裁减", "-", "旋转90°", "旋转270°", "自由旋转", "-", "1:1", "缩放显示"}));
    // Positions 1 and 5 are the separators missing from this list.
    EXPECT_EQ(TriggerAll(ui.工具条2事件, ui.工具条2按钮), QList<int>({0, 2, 3, 4, 6, 7}));
}

TEST_F(MainWindowTest, ToolBarButtonsShowImagesOfTheirBarsSize)
{
    const MainControls& ui = MainUi();
    EXPECT_EQ(ui.工具条1->iconSize(), QSize(32, 32));
    EXPECT_EQ(ui.工具条2->iconSize(), QSize(24, 24));
    for (const QList<QAction*>* actions : {&ui.工具条1按钮, &ui.工具条2按钮})
        for (QAction* action : *actions) {
            if (action->isSeparator()) continue;
            EXPECT_FALSE(action->icon().isNull()) << action->text().toStdString();
            EXPECT_TRUE(action->isEnabled());
            EXPECT_TRUE(action->shortcut().isEmpty());
        }
    // Positions 12 and 7 are buttons, not separators. An icon without sizes gives an invalid QSize
    // from value(0), so the check fails instead of reading past the list.
    EXPECT_EQ(ui.工具条1按钮[12]->icon().availableSizes().value(0), QSize(32, 32));
    EXPECT_EQ(ui.工具条2按钮[7]->icon().availableSizes().value(0), QSize(24, 24));
}

TEST_F(MainWindowTest, AllMainButtonsFitTheBarUncut)
{
    ShowWithClientSize(1080, 885);
    const MainControls& ui = MainUi();
    for (QToolBar* bar : {ui.工具条1, ui.工具条2}) {
        const QList<QAction*>& actions = bar == ui.工具条1 ? ui.工具条1按钮 : ui.工具条2按钮;
        for (QAction* action : actions) {
            // Separators have a widget on the bar too, so they must also be visible and inside it;
            // they drop out only before the caption measurements.
            QWidget* button = bar->widgetForAction(action);
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(button->isVisible()) << action->text().toStdString();
            EXPECT_TRUE(bar->rect().contains(button->geometry())) << action->text().toStdString();
            if (action->isSeparator()) continue;
            // Room for the image and the caption, under it on the main bar, beside it on the other.
            const int textWidth = button->fontMetrics().horizontalAdvance(action->text());
            const int textHeight = button->fontMetrics().height();
            const int image = bar->iconSize().height();
            const bool under = bar->toolButtonStyle() == Qt::ToolButtonTextUnderIcon;
            // With a 32 pixel image and a 16 pixel font height, a main bar button needs at least
            // 48 pixels; beside a 24 pixel image the same text needs only 24.
            EXPECT_GE(button->height(), under ? image + textHeight : std::max(image, textHeight)) << action->text().toStdString();
            EXPECT_GE(button->width(), under ? textWidth : image + textWidth) << action->text().toStdString();
        }
    }
}

TEST_F(MainWindowTest, TheSplitSaveArrowRaisesTheDropDownAndTheButtonItsClick)
{
    // The second click reports index 6, the button that opens the split window, so the closer has
    // to exist before it.
    const SplitWindowCloser closer;
    ShowWithClientSize(1080, 885);
    const MainControls& ui = MainUi();
    auto* button = qobject_cast<QToolButton*>(ui.工具条1->widgetForAction(ui.工具条1按钮[6]));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->popupMode(), QToolButton::MenuButtonPopup);
    EXPECT_EQ(button->menu(), nullptr);

    QList<int> clicked, dropped;
    QObject::connect(ui.工具条1事件, &ToolBarIndexEmitter::buttonClicked, [&](int i) { clicked.append(i); });
    QObject::connect(ui.工具条1事件, &ToolBarIndexEmitter::dropDownClicked, [&](int i) { dropped.append(i); });

    // Three pixels from the right edge lies in the arrow part; a third of the width, used further
    // down, lies in the button part.
    Click(button, QPoint(button->width() - 3, button->height() / 2));
    EXPECT_EQ(dropped, QList<int>({6}));
    EXPECT_TRUE(clicked.isEmpty());
    // The arrow shows no menu of its own; its handler pops up 分割菜单.
    EXPECT_EQ(QApplication::activePopupWidget(), ui.分割菜单);
    ui.分割菜单->close();

    Click(button, QPoint(button->width() / 3, button->height() / 2));
    EXPECT_EQ(clicked, QList<int>({6}));
    // Still a single entry: the click on the button part added no second drop-down.
    EXPECT_EQ(dropped, QList<int>({6}));
}
}  // namespace
