/*
 * Fills the menu bar and builds the separate split menu, storing each item in MainControls for
 * later binding. There are three sorts of item: plain commands, switches whose tick is left to
 * their handler, and the split choices, which form an exclusive group. Menus own their items, and
 * the window owns the split menu.
 */
#include "ui/main_ui.h"
#include "ui/main_window_parts.h"

#include <QActionGroup>
#include <QMenuBar>
#include <QSignalBlocker>

namespace {
QMenu* AddMenu(QMenuBar* bar, const char* title)
{
    QMenu* menu = bar->addMenu(QString::fromUtf8(title));
    // The title doubles as object name, so renaming a menu also changes the name it is found by.
    menu->setObjectName(menu->title());
    return menu;
}

QAction* AddItem(QMenu* menu, const char* name, const char* caption)
{
    QAction* item = menu->addAction(QString::fromUtf8(caption));
    item->setObjectName(QString::fromUtf8(name));
    return item;
}

// A switch shows a tick, but selecting it leaves the tick alone: its handler decides.
QAction* AddSwitch(QMenu* menu, const char* name, const char* caption)
{
    QAction* item = AddItem(menu, name, caption);
    item->setCheckable(true);
    // Qt flips the tick before the handlers run; this first connection flips it back.
    QObject::connect(item, &QAction::triggered, item, [item](bool checked) {
        // Keeps the flip back silent, so it emits no toggled signal of its own. Example: with the
        // tick off, a click turns it on and emits triggered(true), then this turns it off again.
        // Handlers connected later see isChecked() false, yet their argument is still true.
        const QSignalBlocker blocker(item);
        item->setChecked(!checked);
    });
    return item;
}

void BuildSplitMenu(MainControls& ui)
{
    // Never added to the menu bar: it only pops up from the drop-down arrow of 工具条1.
    QMenu* menu = ui.分割菜单 = new QMenu(QStringLiteral("分割菜单"), ui.window);
    menu->setObjectName(menu->title());
    auto* group = new QActionGroup(menu);
    // Ticking one item clears the one ticked before, and clicking the ticked item leaves it
    // ticked, so one choice stays in force.
    group->setExclusive(true);
    auto add = [&](const char* name, const char* caption) {
        QAction* item = AddItem(menu, name, caption);
        item->setCheckable(true);
        group->addAction(item);
        return item;
    };
    ui.两等份横 = add("两等份横", "两等份(横)");
    ui.两等分竖 = add("两等分竖", "两等分(竖)");
    ui.四等份 = add("四等份", "四等份");
    ui.六等份 = add("六等份", "六等份");
    ui.九等份 = add("九等份", "九等份");
    ui.手动裁减 = add("手动裁减", "手动裁减");
    // Sets the starting choice; an exclusive group ticks nothing by itself.
    ui.两等份横->setChecked(true);
}
}  // namespace

void BuildMenus(MainControls& ui)
{
    QMenuBar* bar = ui.window->menuBar();

    ui.菜单 = AddMenu(bar, "菜单");
    ui.检测 = AddItem(ui.菜单, "检测", "检测");
    ui.调试 = AddSwitch(ui.菜单, "调试", "调试");
    ui.关闭 = AddItem(ui.菜单, "关闭", "关闭");

    ui.选项 = AddMenu(bar, "选项");
    ui.色差值 = AddItem(ui.选项, "色差值", "色差值");
    ui.普通扫描自动保存 = AddSwitch(ui.选项, "普通扫描自动保存", "普通扫描自动保存");
    ui.选项->addSeparator();
    ui.提示界面 = AddSwitch(ui.选项, "提示界面", "提示界面");
    ui.选项->addSeparator();
    ui.输稿器模式1 = AddSwitch(ui.选项, "输稿器模式1", "输稿器模式1");
    ui.输稿器模式2 = AddSwitch(ui.选项, "输稿器模式2", "输稿器模式2");
    ui.选项->addSeparator();
    ui.共享扫描仪 = AddSwitch(ui.选项, "共享扫描仪", "共享扫描仪");
    ui.设置共享设备 = AddItem(ui.选项, "设置共享设备", "设置共享设备");
    ui.搜索共享扫描仪 = AddSwitch(ui.选项, "搜索共享扫描仪", "搜索共享扫描仪");

    ui.关于 = AddMenu(bar, "关于");
    ui.声明 = AddItem(ui.关于, "声明", "声明");
    ui.关于->addSeparator();
    ui.更新 = AddItem(ui.关于, "更新", "更新");

    BuildSplitMenu(ui);
}
