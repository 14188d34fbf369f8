/*
 * Checks the main window's menus: their titles, items and order, which items can be ticked, and
 * how ticks change when items are selected. Items and Ticked turn a menu into lists that one
 * comparison can cover, and the tests trigger the actions directly instead of opening menus. The
 * split menu is checked apart, as it stays out of the menu bar and keeps exactly one tick.
 */
#include "main_window_fixture.h"

namespace {
// "[x]" marks an item that can be ticked, whether or not it is ticked now; Ticked below gives the
// current state. A separator becomes "-", so its place in the order is checked too.
QStringList Items(const QMenu* menu)
{
    QStringList items;
    for (const QAction* action : menu->actions())
        items.append(action->isSeparator() ? QStringLiteral("-")
                                           : action->text() + (action->isCheckable() ? QStringLiteral("[x]") : QString()));
    return items;
}

QList<QAction*> Ticked(const QMenu* menu)
{
    QList<QAction*> ticked;
    for (QAction* action : menu->actions())
        if (action->isChecked()) ticked.append(action);
    return ticked;
}

TEST_F(MainWindowTest, TheMenuBarHoldsItsThreeMenusWithTheirItems)
{
    const MainControls& ui = MainUi();
    QStringList titles;
    for (const QAction* action : window_->menuBar()->actions()) titles.append(action->text());
    EXPECT_EQ(titles, QStringList({"菜单", "选项", "关于"}));

    EXPECT_EQ(Items(ui.菜单), QStringList({"检测", "调试[x]", "关闭"}));
    EXPECT_EQ(Items(ui.选项), QStringList({"色差值", "普通扫描自动保存[x]", "-", "提示界面[x]", "-", "输稿器模式1[x]",
                                            "输稿器模式2[x]", "-", "共享扫描仪[x]", "设置共享设备", "搜索共享扫描仪[x]"}));
    EXPECT_EQ(Items(ui.关于), QStringList({"声明", "-", "更新"}));
    // With no boot.ini, start-up ticks feeder mode 1 alone.
    EXPECT_TRUE(Ticked(ui.菜单).isEmpty());
    EXPECT_EQ(Ticked(ui.选项), QList<QAction*>({ui.输稿器模式1}));
    EXPECT_TRUE(Ticked(ui.关于).isEmpty());
    // Takes in the split menu as well, though it is not in the menu bar.
    for (const QMenu* menu : {ui.菜单, ui.选项, ui.关于, ui.分割菜单})
        for (const QAction* action : menu->actions()) EXPECT_TRUE(action->shortcut().isEmpty());
}

TEST_F(MainWindowTest, SelectingASwitchLeavesItsTickToItsHandler)
{
    // Each bound switch handler toggles the tick itself: one selection, one flip.
    const MainControls& ui = MainUi();
    for (QAction* item : {ui.调试, ui.提示界面, ui.共享扫描仪}) {
        // Qt flips a checkable action by itself on trigger(). If that flip and the handler's both
        // took effect they would cancel out, and the item would still be unticked at the first
        // check.
        item->trigger();
        EXPECT_TRUE(item->isChecked()) << item->text().toStdString();
        item->trigger();
        EXPECT_FALSE(item->isChecked()) << item->text().toStdString();
    }
}

TEST_F(MainWindowTest, TheSplitMenuNeverShowsInTheMenuBarAndKeepsOneTick)
{
    const SplitWindowCloser closer;  // every item opens the split window
    const MainControls& ui = MainUi();
    EXPECT_FALSE(window_->menuBar()->actions().contains(ui.分割菜单->menuAction()));
    EXPECT_EQ(Items(ui.分割菜单), QStringList({"两等份(横)[x]", "两等分(竖)[x]", "四等份[x]", "六等份[x]", "九等份[x]",
                                                "手动裁减[x]"}));
    EXPECT_EQ(Ticked(ui.分割菜单), QList<QAction*>({ui.两等份横}));

    // 手动裁减 comes twice in a row to show that selecting the ticked item again keeps its tick
    // instead of clearing it. The list ends with the item ticked at start-up, so the way back is
    // covered too.
    for (QAction* item : {ui.四等份, ui.手动裁减, ui.手动裁减, ui.两等分竖, ui.两等份横}) {
        item->trigger();
        EXPECT_EQ(Ticked(ui.分割菜单), QList<QAction*>({item})) << item->text().toStdString();
    }
    // Asked again because the selections above must not have put the menu into the bar.
    EXPECT_FALSE(window_->menuBar()->actions().contains(ui.分割菜单->menuAction()));
}
}  // namespace
