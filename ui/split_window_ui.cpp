/*
 * Builds the picture splitting window in code and, as a separate step, connects its controls to
 * the handlers. CreateSplitWindow fills a SplitControls with plain pointers, while the returned
 * dialog owns the widgets, so the struct is usable only as long as that dialog lives.
 * BindSplitWindowEvents needs the filled struct and so comes second, which also keeps signals
 * raised during building away from the handlers. CopyTemplateCanvas makes further canvases from
 * the hidden one. The two button tables fix the indexes that the tool bar handlers receive.
 */
#include "ui/split_window_ui.h"

#include "picture/part_editing.h"
#include "picture/split_window.h"
#include "picture/straighten_parts.h"
#include "platform/canvas.h"
#include "platform/line_control.h"
#include "platform/window_frame.h"
#include "ui/event_hook.h"
#include "ui/main_window_parts.h"
#include "ui/tool_bar_index_emitter.h"

#include <QActionGroup>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace {
constexpr int kOuterWidth = 770;
constexpr int kOuterHeight = 717;

struct Button {
    const char* caption;  // nullptr: a separator
    bool dropDown = false;
};

// A row's position is the index its handler receives, separators included: 保存当前图片 is 6 because the
// separator takes 5. Inserting or moving a row shifts the indexes of those after it.
const Button kSplitButtons[] = {{"手动分割"}, {"二等份", true}, {"四等份"}, {"六等份"},
                                {"九等份"},   {nullptr},        {"保存当前图片"}, {"保存所有图片"}};
const Button kPartButtons[] = {{"裁剪"},     {nullptr},   {"顺时针90°"}, {"逆时针90°"},
                               {"旋转任意角度"}, {"手动旋转"}, {"自动矫正", true}};

// The design's image lists: any pictures of the size serve. Each image is a small drawn sign
// on a transparent ground.
QIcon DrawnImage(int size, int index)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Hue steps of 47 degrees keep neighbouring images apart: 0, 47, 94 and so on, wrapping at
    // 360.
    const QColor ink = QColor::fromHsv((index * 47) % 360, 160, 150);
    p.setPen(QPen(ink, std::max(1, size / 12)));
    // Size 32 gives a margin of 5 and a frame side of 22; size 24 gives 4 and 16.
    const int m = size / 6, s = size - 2 * m;
    p.drawRect(m, m, s, s);
    // A grid of index + 1 cells hints at the command.
    const int cells = index % 3 + 1;
    // The number of cells per side repeats 1, 2, 3, so image 0 stays a bare frame and image 4 gets
    // one line each way.
    for (int i = 1; i < cells; ++i) {
        p.drawLine(m + s * i / cells, m, m + s * i / cells, m + s);
        p.drawLine(m, m + s * i / cells, m + s, m + s * i / cells);
    }
    return QIcon(pixmap);
}

// Turns a button table into a tool bar and hands back its actions and emitter. The list is filled
// in table order before the emitter is constructed, because the emitter copies it and connects the
// actions at once. Table row, list position and emitted index are therefore the same number.
template <size_t N>
QToolBar* BuildToolBar(QWidget* parent, const char* name, QRect box, int imageSize, const Button (&buttons)[N],
                       QList<QAction*>* actions, ToolBarIndexEmitter** emitter)
{
    auto* bar = Place<QToolBar>(parent, name, box);
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(imageSize, imageSize));
    // Captions stand beside the 32-pixel images of the low upper bar and under the 24-pixel images
    // of the taller second one.
    bar->setToolButtonStyle(imageSize >= 32 ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonTextUnderIcon);
    bar->setAutoFillBackground(true);
    // Counts images only, so it falls behind the button index after a separator: 保存当前图片 has index
    // 6 but image 5.
    int image = 0;
    for (const Button& b : buttons) {
        if (!b.caption) {
            actions->append(bar->addSeparator());
            continue;
        }
        QAction* action = bar->addAction(DrawnImage(imageSize, image++), QString::fromUtf8(b.caption));
        action->setObjectName(action->text());
        actions->append(action);
    }
    *emitter = new ToolBarIndexEmitter(bar, *actions);
    // Walks the whole table so that i stays the emitter's index; separators have no tool button
    // and are passed over.
    for (size_t i = 0; i < N; ++i) {
        if (!buttons[i].caption) continue;
        (*emitter)->HideTip(int(i));
        if (buttons[i].dropDown) (*emitter)->AddDropDownArrow(int(i));
    }
    return bar;
}

// A pop-up menu of two ticked-one-at-a-time items, the first ticked.
QMenu* BuildChoiceMenu(QWidget* parent, const char* name, const char* first, const char* second, QAction** a,
                       QAction** b)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QString::fromUtf8(name));
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    // Each action is written through the caller's pointer and must be checkable for the exclusive
    // group to untick the other one.
    for (auto [item, caption] : {std::pair{a, first}, std::pair{b, second}}) {
        *item = menu->addAction(QString::fromUtf8(caption));
        (*item)->setObjectName((*item)->text());
        (*item)->setCheckable(true);
        group->addAction(*item);
    }
    (*a)->setChecked(true);
    return menu;
}

LineControl* BuildDragLine(QWidget* parent, const char* name, LineControl::Direction direction, QRect box)
{
    auto* line = new LineControl(parent, direction);
    line->setObjectName(QString::fromUtf8(name));
    line->setGeometry(box);
    line->setCursor(Qt::CrossCursor);
    line->hide();
    return line;
}
}  // namespace

// Resets *c first, so nothing from an earlier opening survives in it. The timer is given its
// interval but not started, and no window handler is connected yet.
std::unique_ptr<QDialog> CreateSplitWindow(SplitControls* c, QWidget* parent)
{
    auto window = std::make_unique<QDialog>(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                                        Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    *c = SplitControls{};
    c->window = window.get();
    window->setObjectName(QStringLiteral("SplitPictureWindow"));
    window->setWindowTitle(QStringLiteral("分割图片"));
    window->setModal(true);
    window->setSizeGripEnabled(true);
    window->move(50, 50);

    c->工具条1 = BuildToolBar(window.get(), "工具条1", {0, 0, 753, 36}, 32, kSplitButtons, &c->工具条1按钮,
                              &c->工具条1事件);
    c->工具条2 = BuildToolBar(window.get(), "工具条2", {0, 60, 753, 57}, 24, kPartButtons, &c->工具条2按钮,
                              &c->工具条2事件);

    c->高级选择夹1 = Place<QTabBar>(window.get(), "高级选择夹1", {0, 112, 752, 24});
    c->高级选择夹1->setAutoFillBackground(true);
    c->高级选择夹1->setExpanding(false);
    c->高级选择夹1->addTab(QStringLiteral("主图"));

    c->画板1 = new Canvas(window.get(), Qt::white);
    c->画板1->setObjectName(QStringLiteral("画板1"));
    c->画板1->setGeometry(0, 136, 736, 504);
    c->画板1->hide();
    // Scrolled canvases pass beneath every other control of the window.
    c->画板1->lower();

    c->纵向滚动条1 = Place<QScrollBar>(window.get(), "纵向滚动条1", {736, 136, 18, 504}, Qt::Vertical);
    c->横向滚动条1 = Place<QScrollBar>(window.get(), "横向滚动条1", {0, 640, 736, 18}, Qt::Horizontal);
    // Covers the 18 by 18 corner at (736, 640) where the two scroll bars end, so a canvas scrolled
    // beneath does not show through there.
    c->遮挡 = Place<QLabel>(window.get(), "遮挡", {736, 640, 18, 18});
    SetGround(c->遮挡, window->palette().color(QPalette::Window));

    c->状态条1 = Place<QStatusBar>(window.get(), "状态条1", {0, 657, 753, 20});
    c->状态条1->setSizeGripEnabled(false);
    c->状态条1->setAutoFillBackground(true);
    c->状态条1面板[0] = new QLabel(QStringLiteral("状态"), c->状态条1);
    c->状态条1面板[0]->setFixedWidth(50);
    c->状态条1面板[1] = new QLabel(c->状态条1);
    c->状态条1->addWidget(c->状态条1面板[0]);
    c->状态条1->addWidget(c->状态条1面板[1], 1);

    c->线1 = BuildDragLine(window.get(), "线1", LineControl::Direction::Rising, {560, 0, 100, 100});
    // The negative top puts part of this box above the window's client area; the line stays hidden
    // until it is shown elsewhere.
    c->线2 = BuildDragLine(window.get(), "线2", LineControl::Direction::Falling, {544, -32, 100, 100});

    c->二等份菜单 = BuildChoiceMenu(window.get(), "二等份菜单", "横向分割", "竖向分割", &c->横向分割, &c->竖向分割);
    c->矫正菜单 = BuildChoiceMenu(window.get(), "矫正菜单", "单张", "全部", &c->单张, &c->全部);

    c->按钮1 = Place<QPushButton>(window.get(), "按钮1", {584, 72, 80, 32});
    // Push buttons in a QDialog are auto-default, so without this the Enter key could press it.
    c->按钮1->setAutoDefault(false);
    c->时钟1 = new QTimer(window.get());
    c->时钟1->setObjectName(QStringLiteral("时钟1"));
    c->时钟1->setInterval(10);

    SetOuterSize(window.get(), kOuterWidth, kOuterHeight);
    return window;
}

// Call once per window: a second call would connect the handlers again and run them twice per
// signal. The window is the context object of these connections, so they end with it. The lambdas
// drop signal arguments that their handlers do not take.
void BindSplitWindowEvents(SplitControls& c)
{
    OnEvent(c.window, QEvent::Resize, OnSplitWindowResized);
    QObject::connect(c.工具条1事件, &ToolBarIndexEmitter::buttonClicked, c.window, OnSplitToolbarButtonClick);
    QObject::connect(c.工具条1事件, &ToolBarIndexEmitter::dropDownClicked, c.window, OnSplitToolbar1DropDown);
    QObject::connect(c.工具条2事件, &ToolBarIndexEmitter::buttonClicked, c.window, OnSplitToolbar2Click);
    QObject::connect(c.工具条2事件, &ToolBarIndexEmitter::dropDownClicked, c.window, OnSplitToolbar2DropDown);
    QObject::connect(c.高级选择夹1, &QTabBar::currentChanged, c.window, [] { OnSplitTabChanged(); });
    QObject::connect(c.纵向滚动条1, &QScrollBar::valueChanged, c.window, [] { OnSplitVScrollChanged(); });
    QObject::connect(c.横向滚动条1, &QScrollBar::valueChanged, c.window, [] { OnSplitHScrollChanged(); });
    // triggered follows a user's choice, even of the item already ticked, but not setChecked, so
    // ticking an item from code does not start its handler.
    QObject::connect(c.横向分割, &QAction::triggered, c.window, [] { OnSplitHorizontalMenuSelected(); });
    QObject::connect(c.竖向分割, &QAction::triggered, c.window, [] { OnSplitVerticalHalvesMenuSelected(); });
    QObject::connect(c.单张, &QAction::triggered, c.window, [] { OnSplitStraightenSingleMenuSelected(); });
    QObject::connect(c.全部, &QAction::triggered, c.window, [] { OnSplitStraightenAllMenuSelected(); });
}

// The window is the parent and deletes the canvas with itself unless it is deleted sooner. Ground
// and geometry are read from the template at the time of the call. Each new canvas goes directly
// under the template and so lies above the earlier copies.
Canvas* CopyTemplateCanvas(SplitControls& c)
{
    auto* canvas = new Canvas(c.window, c.画板1->Ground());
    canvas->setGeometry(c.画板1->geometry());
    canvas->hide();
    // Beneath the tool bars, tab strip, scroll bars and status bar, as the template is.
    canvas->stackUnder(c.画板1);
    // The press handler also gets the canvas, as several may exist; the move and release handlers
    // get coordinates only. Press and release are limited to the left button, while moves pass on
    // whatever buttons are held. With the canvas as context, the captured pointer cannot outlive
    // it.
    QObject::connect(canvas, &Canvas::mousePressed, canvas, [canvas](Qt::MouseButton button, int x, int y) {
        if (button == Qt::LeftButton) OnSplitCanvasLeftButtonDown(canvas, x, y);
    });
    QObject::connect(canvas, &Canvas::mouseMoved, canvas,
                     [](Qt::MouseButtons, int x, int y) { OnSplitCanvasMouseMove(x, y); });
    QObject::connect(canvas, &Canvas::mouseReleased, canvas, [](Qt::MouseButton button, int x, int y) {
        if (button == Qt::LeftButton) OnSplitCanvasLeftButtonUp(x, y);
    });
    return canvas;
}
