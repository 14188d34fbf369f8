/*
 * Pins down the main window as it stands after start-up. One table is matched against the live
 * object tree by object name, and the other tests read the same controls through MainUi() for
 * their captions, limits, colours, animation, sockets and timer. Tests that depend on geometry
 * show the window and process events first, since layout settles only then. The last test uses no
 * ready-made window: it creates and destroys its own twice, to see that MainUi() is emptied in
 * between.
 */
#include "main_window_fixture.h"
#include "platform/colour_picker.h"
#include "platform/scanner.h"

#include <QMovie>
#include <QValidator>

#include <optional>

namespace {
struct ControlCase {
    const char* name;
    // Compared with inherits(), so a subclass of the named type passes as well.
    const char* kind;
    // The object name of the direct parent; an ancestor further up does not satisfy the check.
    const char* parent;
    // In the parent's coordinates, as QWidget::geometry() gives it.
    std::optional<QRect> box;  // none where the layout moves or sizes the control
    // Visibility relative to the parent, not on the screen. 按钮8 therefore counts as visible
    // although its parent 图片预览 starts hidden.
    bool visible = true;
};

// One row for each control under test. The last four rows are not widgets, so they have no box and
// their visible value is not read. A control that is renamed, moved or given another parent needs
// its row changed too.
const ControlCase kControls[] = {
    {"工具条1", "QToolBar", "client", QRect(0, 0, 919, 60)},
    {"工具条2", "QToolBar", "client", std::nullopt},
    {"分组框1", "QGroupBox", "client", QRect(0, 65, 304, 171)},
    {"分组框2", "QGroupBox", "client", QRect(0, 238, 304, 130)},
    {"超级列表框1", "QTreeWidget", "client", QRect(0, 368, 303, 144)},
    {"广告图片", "QLabel", "client", QRect(0, 512, 303, 303)},
    {"标签16", "QLabel", "client", QRect(0, 816, 304, 24)},
    {"图片框1", "QLabel", "client", std::nullopt},
    {"纵向滚动条1", "QScrollBar", "client", std::nullopt},
    {"横向滚动条1", "QScrollBar", "client", std::nullopt},
    {"遮挡1", "QLabel", "client", std::nullopt},
    {"图片预览", "QLabel", "client", QRect(306, 104, 300, 466), false},
    {"图片框2", "QLabel", "client", std::nullopt, false},
    {"图片框3", "QLabel", "client", std::nullopt, false},
    {"遮挡", "QLabel", "图片框1", QRect(0, 0, 24, 24)},
    {"画板x", "Canvas", "图片框1", std::nullopt, false},  // the drawn ruler shows in 图片框x
    {"图片框x", "QLabel", "图片框1", std::nullopt},
    {"标尺x", "QLabel", "图片框x", QRect(-1, 14, 1, 10)},
    {"画板y", "Canvas", "图片框1", std::nullopt, false},  // and in 图片框y
    {"图片框y", "QLabel", "图片框1", std::nullopt},
    {"标尺y", "QLabel", "图片框y", QRect(14, -1, 10, 1)},
    {"画板1", "Canvas", "图片框1", QRect(-16, 24, 575, 751)},
    {"标签1", "QLabel", "分组框1", QRect(8, 14, 96, 24)},
    {"组合框1", "QComboBox", "分组框1", QRect(88, 16, 152, 20)},
    {"按钮1", "QPushButton", "分组框1", QRect(242, 13, 56, 24)},
    {"标签2", "QLabel", "分组框1", QRect(8, 40, 80, 24)},
    {"组合框2", "QComboBox", "分组框1", QRect(64, 40, 64, 20)},
    {"标签3", "QLabel", "分组框1", QRect(132, 40, 72, 24)},
    {"编辑框1", "QLineEdit", "分组框1", QRect(204, 41, 72, 20)},
    {"标签4", "QLabel", "分组框1", QRect(280, 40, 20, 24)},
    {"选择框4", "QCheckBox", "分组框1", QRect(8, 66, 120, 24)},
    {"标签12", "QLabel", "分组框1", QRect(134, 65, 56, 24)},
    {"颜色选择器1", "ColourPicker", "分组框1", QRect(192, 68, 110, 20)},
    {"标签7", "QLabel", "分组框1", QRect(8, 90, 56, 24)},
    {"编辑框3", "QLineEdit", "分组框1", QRect(64, 92, 194, 20)},
    {"按钮2", "QPushButton", "分组框1", QRect(257, 91, 22, 22)},
    {"按钮3", "QPushButton", "分组框1", QRect(280, 91, 22, 22)},
    {"标签13", "QLabel", "分组框1", QRect(8, 119, 80, 24)},
    {"组合框4", "QComboBox", "分组框1", QRect(88, 121, 208, 20)},
    {"标签14", "QLabel", "分组框1", QRect(8, 144, 80, 24)},
    {"编辑框4", "QLineEdit", "分组框1", QRect(64, 146, 80, 20)},
    {"标签15", "QLabel", "分组框1", QRect(160, 144, 80, 24)},
    {"编辑框5", "QLineEdit", "分组框1", QRect(216, 146, 80, 20)},
    {"标签5", "QLabel", "分组框2", QRect(8, 16, 56, 24)},
    {"编辑框2", "QLineEdit", "分组框2", QRect(64, 17, 200, 20)},
    {"按钮5", "QPushButton", "分组框2", QRect(267, 15, 32, 22)},
    {"标签6", "QLabel", "分组框2", QRect(8, 41, 56, 24)},
    {"组合框3", "QComboBox", "分组框2", QRect(64, 43, 80, 20)},
    {"标签8", "QLabel", "分组框2", QRect(160, 42, 56, 24)},
    {"滑块条1", "QSlider", "分组框2", QRect(214, 40, 72, 24)},
    {"标签9", "QLabel", "分组框2", QRect(284, 42, 16, 24)},
    {"按钮6", "QPushButton", "分组框2", QRect(8, 68, 288, 24)},
    {"按钮7", "QPushButton", "分组框2", QRect(8, 100, 288, 24)},
    {"按钮8", "QPushButton", "图片预览", QRect(276, 4, 20, 20)},
    {"标签18", "QLabel", "图片框2", QRect(5, 19, 168, 50)},
    {"标签17", "QLabel", "图片框2", QRect(5, 62, 168, 26)},
    {"图片框5", "QLabel", "图片框2", QRect(173, -2, 108, 108)},
    {"标签10", "QLabel", "图片框3", QRect(5, 19, 168, 50)},
    {"标签11", "QLabel", "图片框3", QRect(5, 62, 168, 26)},
    {"图片框4", "QLabel", "图片框3", QRect(173, -2, 108, 108)},
    {"数据报1", "QUdpSocket", "MainWindow", std::nullopt},
    {"服务器1", "QTcpServer", "MainWindow", std::nullopt},
    {"客户1", "QTcpSocket", "MainWindow", std::nullopt},
    {"广告时钟", "QTimer", "MainWindow", std::nullopt},
};

TEST_F(MainWindowTest, EveryControlHasItsNameKindParentBoxAndVisibility)
{
    window_->show();
    // Lets the pending layout and resize work run, so the boxes read below are the settled ones.
    QApplication::processEvents();
    for (const ControlCase& c : kControls) {
        SCOPED_TRACE(c.name);
        // Searches the whole tree below the window. Asking for all matches, not the first, makes a
        // duplicate name fail as well as a missing one.
        const QList<QObject*> found = window_->findChildren<QObject*>(QString::fromUtf8(c.name));
        ASSERT_EQ(found.size(), 1);
        QObject* control = found.front();
        EXPECT_TRUE(control->inherits(c.kind)) << control->metaObject()->className();
        // Guards the next line, which reads the parent's name.
        ASSERT_NE(control->parent(), nullptr);
        EXPECT_EQ(control->parent()->objectName(), QString::fromUtf8(c.parent));
        if (auto* widget = qobject_cast<QWidget*>(control)) {
            if (c.box) {
                EXPECT_EQ(widget->geometry(), *c.box);
            }
            // isVisibleTo ignores hidden ancestors, so a row describes only the control's own
            // state. With isVisible() the children of a hidden panel would all count as hidden.
            EXPECT_EQ(widget->isVisibleTo(widget->parentWidget()), c.visible);
        }
    }
}

TEST_F(MainWindowTest, TheStructHoldsTheControlsFoundByName)
{
    // The struct and the object tree are filled separately, so a sample of controls is looked up
    // both ways and must give the same pointers.
    const MainControls& ui = MainUi();
    EXPECT_EQ(ui.window, window_.get());
    EXPECT_EQ(window_->findChild<QObject*>(QStringLiteral("组合框1")), ui.组合框1);
    EXPECT_EQ(window_->findChild<QObject*>(QStringLiteral("画板1")), ui.画板1);
    EXPECT_EQ(window_->findChild<QObject*>(QStringLiteral("颜色选择器1")), ui.颜色选择器1);
    EXPECT_EQ(window_->findChild<QObject*>(QStringLiteral("服务器1")), ui.服务器1);
    // The scan bindings make the two units.
    EXPECT_EQ(window_->findChild<ScannerDevice*>(QStringLiteral("数码设备1")), ui.数码设备1);
    // BindScanEvents gives this unit neither a parent nor an object name, so a search of the
    // window cannot find it and only the pointer is checked.
    EXPECT_NE(ui.打印机1, nullptr);
}

TEST_F(MainWindowTest, TheWindowStartsWithItsTitlePositionAndOuterSize)
{
    // Start-up has already set the title and the height by the screen.
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("Pelora V4.0 共享未启动"));
    window_->show();
    QApplication::processEvents();
    // frameGeometry includes the window frame, so the position and the width of 1080 are outer
    // measures, not those of the client area.
    EXPECT_EQ(window_->frameGeometry().topLeft(), QPoint(50, 50));
    EXPECT_EQ(window_->frameGeometry().width(), 1080);
}

TEST_F(MainWindowTest, ControlsStartWithTheirCaptionsItemsAndLimits)
{
    const MainControls& ui = MainUi();
    EXPECT_EQ(ui.分组框1->title(), QStringLiteral("扫描设备"));
    EXPECT_EQ(ui.分组框2->title(), QStringLiteral("保存设置"));
    EXPECT_EQ(ui.标签1->text(), QStringLiteral("选择输入设备："));
    EXPECT_EQ(ui.选择框4->text(), QStringLiteral("启用扫描叠加模式"));
    EXPECT_FALSE(ui.选择框4->isChecked());
    EXPECT_EQ(ui.按钮7->text(), QStringLiteral("保存并打开目录"));
    EXPECT_EQ(ui.按钮8->text(), QStringLiteral("X"));
    EXPECT_EQ(ui.标签10->text(), QStringLiteral("正在处理图片"));
    EXPECT_EQ(ui.标签11->text(), QStringLiteral("0%"));

    EXPECT_EQ(ui.组合框1->count(), 0);
    // -1 is Qt's index for no selection, which goes with the empty list before a device search.
    EXPECT_EQ(ui.组合框1->currentIndex(), -1);
    EXPECT_EQ(ui.组合框4->count(), 3);
    EXPECT_EQ(ui.组合框4->itemText(2), QStringLiteral("自定义"));
    EXPECT_EQ(ui.组合框4->currentText(), QStringLiteral("A4尺寸"));
    for (QComboBox* combo : {ui.组合框1, ui.组合框2, ui.组合框3, ui.组合框4}) EXPECT_FALSE(combo->isEditable());

    EXPECT_EQ(ui.编辑框1->text(), QString());  // start-up replaced the designed "96" by the stored value
    // validate() takes both arguments by reference and may change them, hence the named variables.
    // A letter can never become part of a number, so "12a" is Invalid and not merely Intermediate.
    QString typed = QStringLiteral("12a");
    int cursor = 0;
    EXPECT_EQ(ui.编辑框1->validator()->validate(typed, cursor), QValidator::Invalid);
    typed = QStringLiteral("300");
    EXPECT_EQ(ui.编辑框1->validator()->validate(typed, cursor), QValidator::Acceptable);
    EXPECT_TRUE(ui.编辑框2->isReadOnly());
    EXPECT_TRUE(ui.编辑框3->isReadOnly());
    EXPECT_FALSE(ui.编辑框4->isReadOnly());

    EXPECT_EQ(ui.滑块条1->orientation(), Qt::Horizontal);
    EXPECT_EQ(ui.滑块条1->minimum(), 1);
    EXPECT_EQ(ui.滑块条1->maximum(), 10);
    // The slider starts at its upper end, and 标签9 beside it must show the same number.
    EXPECT_EQ(ui.滑块条1->value(), 10);
    EXPECT_EQ(ui.标签9->text(), QStringLiteral("10"));

    EXPECT_EQ(ui.超级列表框1->columnCount(), 2);
    EXPECT_EQ(ui.超级列表框1->headerItem()->text(0), QStringLiteral("序号"));
    EXPECT_EQ(ui.超级列表框1->headerItem()->text(1), QStringLiteral("地址"));
    EXPECT_EQ(ui.超级列表框1->columnWidth(0), 50);
    EXPECT_EQ(ui.超级列表框1->columnWidth(1), 250);
    EXPECT_FALSE(ui.超级列表框1->rootIsDecorated());
    EXPECT_EQ(ui.超级列表框1->topLevelItemCount(), 0);

    EXPECT_EQ(ui.标签16->text(), QStringLiteral("正在检测更新..."));
    // The colour is read from the label's palette, so one set by a style sheet alone would not be
    // what this checks.
    EXPECT_EQ(ui.标签16->palette().color(QPalette::WindowText), QColor(0xFF, 0, 0));
    EXPECT_EQ(ui.标签16->font().pixelSize(), 14);
    EXPECT_TRUE(ui.标签18->font().bold());
    EXPECT_EQ(ui.标签18->font().pixelSize(), 24);
    EXPECT_EQ(ui.标签17->font().pixelSize(), 21);
    EXPECT_EQ(ui.图片框3->palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
    // The ruler canvas starts on grey and the page canvas on white; Ground() gives that background
    // colour.
    EXPECT_EQ(ui.画板x->Ground(), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(ui.画板1->Ground(), QColor(Qt::white));
    EXPECT_FALSE(ui.按钮2->icon().isNull());
    EXPECT_FALSE(ui.按钮3->icon().isNull());
    EXPECT_EQ(PictureFileFilter(), QStringLiteral("图片文件 (*.bmp *.jpg *.jpeg *.png *.gif)"));
}

TEST_F(MainWindowTest, BothBusyPanelsPlayOneLoopingAnimation)
{
    const MainControls& ui = MainUi();
    ASSERT_NE(ui.忙碌动画, nullptr);
    // Both labels hold the same QMovie, so they show the same frame, and stopping or rescaling it
    // for one panel affects the other.
    EXPECT_EQ(ui.图片框4->movie(), ui.忙碌动画);
    EXPECT_EQ(ui.图片框5->movie(), ui.忙碌动画);
    EXPECT_TRUE(ui.忙碌动画->isValid());
    EXPECT_EQ(ui.忙碌动画->frameCount(), 12);
    EXPECT_EQ(ui.忙碌动画->loopCount(), -1);  // loops without end
    EXPECT_EQ(ui.忙碌动画->state(), QMovie::Running);
    // Matches the 108 x 108 boxes of 图片框4 and 图片框5 in the table, so a frame fills its label uncut.
    EXPECT_EQ(ui.忙碌动画->scaledSize(), QSize(108, 108));
}

TEST_F(MainWindowTest, UnitsExistUnboundAndTheAdvertTimerStopped)
{
    const MainControls& ui = MainUi();
    // Creating the window must not bind or connect a socket by itself.
    EXPECT_EQ(ui.数据报1->state(), QAbstractSocket::UnconnectedState);
    EXPECT_FALSE(ui.服务器1->isListening());
    EXPECT_EQ(ui.客户1->state(), QAbstractSocket::UnconnectedState);
    EXPECT_FALSE(ui.广告时钟->isActive());
    EXPECT_EQ(ui.广告时钟->interval(), 0);
}

TEST_F(MainWindowTest, DisablingTheWholeWindowLeavesDialogsAlone)
{
    const MainControls& ui = MainUi();
    window_->show();
    SetMainWindowEnabled(false);
    // The window is disabled by its parts: the central area, the menu bar and both tool bars. 按钮1
    // is not switched off directly but follows because Qt disables the descendants of a disabled
    // widget.
    EXPECT_FALSE(ui.central->isEnabled());
    EXPECT_FALSE(window_->menuBar()->isEnabled());
    EXPECT_FALSE(ui.工具条1->isEnabled());
    EXPECT_FALSE(ui.工具条2->isEnabled());
    EXPECT_FALSE(ui.按钮1->isEnabled());
    EXPECT_TRUE(window_->isEnabled());  // a dialog parented to it stays usable

    // Enabling again must also bring back 按钮1, which it does only if the button was never disabled
    // in its own right.
    SetMainWindowEnabled(true);
    EXPECT_TRUE(ui.工具条1->isEnabled());
    EXPECT_TRUE(ui.按钮1->isEnabled());
    EXPECT_TRUE(window_->menuBar()->isEnabled());
}

using MainWindowLifetimeTest = ProgramDirTest;

TEST_F(MainWindowLifetimeTest, CreatesAndDestroysCleanlyTwice)
{
    // The second round fails if the first leaves state behind that stops a new window from being
    // built.
    for (int round = 0; round < 2; ++round) {
        std::unique_ptr<QMainWindow> window = CreateMainWindow();
        window->show();
        QApplication::processEvents();
        EXPECT_EQ(MainUi().window, window.get());
        // Ownership moves into the call, so window is empty afterwards and only the struct's
        // pointers are left to check.
        DestroyMainWindow(std::move(window));
        EXPECT_EQ(MainUi().window, nullptr);
        EXPECT_EQ(MainUi().画板1, nullptr);
    }
}
}  // namespace
