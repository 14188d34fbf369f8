/*
 * Builds both tool bars from constant tables. For each bar, AddButtons turns the table into
 * actions in the same order, and TrackButtons then hands those actions to an emitter that reports
 * clicks by index. Table, action list and emitter share one numbering with separators counted, so
 * inserting or removing an entry shifts every index after it.
 */
#include "ui/main_ui.h"
#include "ui/main_window_parts.h"
#include "ui/tool_bar_index_emitter.h"

#include <QIcon>

namespace {
struct ToolBarButton {
    const char* caption;  // nullptr: a separator
    bool tip = false;     // shows its caption as tool tip
};

// Button order with separators; each separator holds an index of its own.
const ToolBarButton kMainButtons[] = {
    {"普通扫描"},     {"普通复印"},     {"证件复印"},     {nullptr},       {"自动输稿模式"},
    {"连续扫描证件"}, {"分割保存", true}, {"打开保存目录"}, {"长图合成"},     {nullptr},
    {"自营商城"},     {nullptr},       {"帮助中心", true}, {"联系客服", true}, {"识别图中文字"},
};
const ToolBarButton kImageButtons[] = {
    {"裁减"}, {nullptr}, {"旋转90°"}, {"旋转270°"}, {"自由旋转"}, {nullptr}, {"1:1"}, {"缩放显示"},
};
constexpr int kMainImageCount = 13;
constexpr int kImageImageCount = 6;
// Index in kMainButtons with separators counted: three buttons, a separator and two more buttons
// come before it. Change it together with the table.
constexpr int kSplitSaveButton = 6;

QList<QIcon> ImageList(const QString& prefix, int count)
{
    QList<QIcon> images;
    // Numbers are padded to two digits: prefix toolbar1 gives :/icons/toolbar1_00.png for 0 and
    // :/icons/toolbar1_12.png for 12.
    for (int i = 0; i < count; ++i)
        images.append(QIcon(QStringLiteral(":/icons/%1_%2.png").arg(prefix).arg(i, 2, 10, QLatin1Char('0'))));
    return images;
}

QToolBar* PlaceToolBar(QWidget* parent, const char* name, QRect box, int imageSize, Qt::ToolButtonStyle style)
{
    auto* bar = Place<QToolBar>(parent, name, box);
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(imageSize, imageSize));
    bar->setToolButtonStyle(style);
    return bar;
}

template <size_t N>
QList<QAction*> AddButtons(QToolBar* bar, const ToolBarButton (&buttons)[N], const QList<QIcon>& images)
{
    QList<QAction*> actions;
    // Counts buttons only, as separators have no picture: the entry at index 4 of the main table
    // follows one separator and so takes image 3.
    int image = 0;
    for (const ToolBarButton& button : buttons) {
        if (!button.caption) {
            // The separator's action is kept too, or later positions would no longer match the
            // table.
            actions.append(bar->addSeparator());
            continue;
        }
        // value() gives an empty icon when the list is too short, so the button then shows its
        // caption alone.
        QAction* action = bar->addAction(images.value(image++), QString::fromUtf8(button.caption));
        action->setObjectName(action->text());
        actions.append(action);
    }
    return actions;
}

template <size_t N>
ToolBarIndexEmitter* TrackButtons(QToolBar* bar, const QList<QAction*>& actions, const ToolBarButton (&buttons)[N])
{
    auto* emitter = new ToolBarIndexEmitter(bar, actions);
    // Qt uses an action's text as its tool tip by default, so tips are turned off for buttons not
    // marked for one; separators are skipped.
    for (size_t i = 0; i < N; ++i)
        if (buttons[i].caption && !buttons[i].tip) emitter->HideTip(int(i));
    return emitter;
}
}  // namespace

void BuildToolBars(MainControls& ui)
{
    // 32-pixel images with their captions under them need the height down to 工具条2; 28 would
    // cut both off.
    ui.工具条1 = PlaceToolBar(ui.central, "工具条1", {0, 0, 919, 60}, 32, Qt::ToolButtonTextUnderIcon);
    ui.工具条1按钮 = AddButtons(ui.工具条1, kMainButtons, ImageList(QStringLiteral("toolbar1"), kMainImageCount));
    ui.工具条1事件 = TrackButtons(ui.工具条1, ui.工具条1按钮, kMainButtons);
    // Only this button gets an arrow; its clicks are reported apart from those on the button
    // itself.
    ui.工具条1事件->AddDropDownArrow(kSplitSaveButton);

    // The image tool bar is too low for captions under its images.
    ui.工具条2 = PlaceToolBar(ui.central, "工具条2", {304, 60, 616, 42}, 24, Qt::ToolButtonTextBesideIcon);
    ui.工具条2按钮 = AddButtons(ui.工具条2, kImageButtons, ImageList(QStringLiteral("toolbar2"), kImageImageCount));
    // Needs the finished action list, so it follows AddButtons, and must get the same table for
    // the indexes to agree.
    ui.工具条2事件 = TrackButtons(ui.工具条2, ui.工具条2按钮, kImageButtons);
}
