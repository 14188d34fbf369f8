/*
 * Checks how a page is cut into parts and how the split window shows, scrolls and recuts them. The
 * geometry tests call SplitPartBoxes alone; the others open the window from the main window and
 * act on it inside a callback, after which the fixture closes it. Tab 0 is the whole picture and
 * tab k is part k, kept at index k - 1 of both PartCanvases and PartRecords. The canvases die with
 * the window, so checks on them belong inside the callback. Because page pixels encode their
 * coordinates, a cut that is off by one pixel compares unequal.
 */
#include "picture/split_parts.h"
#include "picture/split_window.h"
#include "picture/straighten_parts.h"

#include "split_window_fixture.h"
#include "ui/tool_bar_index_emitter.h"

#include <QToolButton>

namespace {

// All parts of a mode share one size, so a case needs only that size and the edges. A page that
// yields no parts leaves both edge lists empty, which makes the expected list empty too.
struct GeometryCase {
    const char* name;
    SplitMode mode;
    int w, h;
    QSize part;
    std::vector<int> columns, rows;  // left and top edges
};

class SplitGeometryTest : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(SplitGeometryTest, PartsHaveTheModeSizeAtTheTruncatedEdges)
{
    // Rows form the outer loop, so boxes run left to right and then down: Four on 5x7 gives
    // corners (0,0), (2,0), (0,3), (2,3). The vector comparison checks this order as well, and
    // part numbers depend on it.
    const GeometryCase& c = GetParam();
    std::vector<QRect> expected;
    for (int top : c.rows)
        for (int left : c.columns) expected.emplace_back(QPoint(left, top), c.part);
    EXPECT_EQ(SplitPartBoxes(c.mode, c.w, c.h), expected);
}

// Edges are multiplied before they are truncated: 101 * 2 / 3 gives 67, while adding two widths of
// 33 would give 66. The size stays 33, so in Nine101x101 columns 66 and 100 belong to no part.
INSTANTIATE_TEST_SUITE_P(
    Modes, SplitGeometryTest,
    ::testing::Values(GeometryCase{"TopAndBottom5x7", SplitMode::TopAndBottom, 5, 7, {5, 3}, {0}, {0, 3}},
                      GeometryCase{"LeftAndRight5x7", SplitMode::LeftAndRight, 5, 7, {2, 7}, {0, 2}, {0}},
                      GeometryCase{"Four5x7", SplitMode::Four, 5, 7, {2, 3}, {0, 2}, {0, 3}},
                      GeometryCase{"Six101x101", SplitMode::Six, 101, 101, {50, 33}, {0, 50}, {0, 33, 67}},
                      GeometryCase{"Nine101x101", SplitMode::Nine, 101, 101, {33, 33}, {0, 33, 67}, {0, 33, 67}},
                      GeometryCase{"NineA4At300Dpi", SplitMode::Nine, 2480, 3508, {826, 1169}, {0, 826, 1653},
                                   {0, 1169, 2338}},
                      // Pages too small for parts of a pixel make none.
                      GeometryCase{"NineOnTwoPixels", SplitMode::Nine, 2, 2, {}, {}, {}},
                      GeometryCase{"TopAndBottomOnOneRow", SplitMode::TopAndBottom, 40, 1, {}, {}, {}},
                      GeometryCase{"EmptyPage", SplitMode::Four, 0, 0, {}, {}, {}}),
    [](const ::testing::TestParamInfo<GeometryCase>& info) { return std::string(info.param.name); });

// The menu item is a pointer to member because the cases are built before a fixture has made the
// main window; the test resolves it with MainUi().*(c.item).
struct ModeCase {
    const char* name;
    QAction* MainControls::*item;
    SplitMode mode;
};

// SplitWindowTest already derives from the gtest base class, so the parameter comes from
// WithParamInterface; TestWithParam would bring in that base a second time.
class SplitModeTest : public SplitWindowTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(SplitModeTest, OpeningCutsTheTickedModesPartsFromThePage)
{
    const ModeCase& c = GetParam();
    // Starts from the manual state, so the 0 expected further down can only come from opening the
    // window.
    ManualSplit = 1;
    // Computed outside the callback because the record count is compared with it again after the
    // window has closed.
    const std::vector<QRect> boxes = SplitPartBoxes(c.mode, page_.width(), page_.height());
    // A failing ASSERT inside the callback returns from the callback only. The helper still closes
    // the window and reports it as opened, and the test goes on after this statement.
    ASSERT_TRUE(RunSplitWindow(MainUi().*(c.item), [&](SplitControls& ui) {
        EXPECT_TRUE((MainUi().*(c.item))->isChecked());
        QStringList captions{QStringLiteral("主图")};
        for (size_t k = 1; k <= boxes.size(); ++k) captions << QStringLiteral("图片") + QString::number(k);
        EXPECT_EQ(TabCaptions(ui), captions);
        ASSERT_EQ(PartCanvases->size(), qsizetype(boxes.size()));
        ASSERT_EQ(PartRecords->size(), qsizetype(boxes.size()));
        for (size_t k = 1; k <= boxes.size(); ++k) {
            SCOPED_TRACE(k);
            // The canvas and the BMP in the record are each compared with a crop of the test's own
            // page, so the encoding must keep every pixel.
            const QImage crop = page_.copy(boxes[k - 1]);
            EXPECT_EQ(Part(int(k))->Image(), crop);
            EXPECT_EQ(DecodeBmp((*PartRecords)[k - 1].picture), crop);
            EXPECT_EQ((*PartRecords)[k - 1].angle, 0.0f);
        }
        ASSERT_TRUE(WholePictureCanvas);
        EXPECT_EQ(WholePictureCanvas->Image(), page_);
        EXPECT_EQ(ui.高级选择夹1->currentIndex(), 0);
        ExpectOnlyShown(WholePictureCanvas);
        EXPECT_EQ(ManualSplit, 0);
    }));
    // The window is gone with its canvases; the records stay until the next split.
    EXPECT_TRUE(PartCanvases->isEmpty());
    EXPECT_FALSE(WholePictureCanvas);
    EXPECT_EQ(PartRecords->size(), qsizetype(boxes.size()));
}

INSTANTIATE_TEST_SUITE_P(Menu, SplitModeTest,
                         ::testing::Values(ModeCase{"TopAndBottom", &MainControls::两等份横, SplitMode::TopAndBottom},
                                           ModeCase{"LeftAndRight", &MainControls::两等分竖, SplitMode::LeftAndRight},
                                           ModeCase{"Four", &MainControls::四等份, SplitMode::Four},
                                           ModeCase{"Six", &MainControls::六等份, SplitMode::Six},
                                           ModeCase{"Nine", &MainControls::九等份, SplitMode::Nine}),
                         [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST_F(SplitWindowTest, NinthPartIsTheBottomRightNinth)
{
    // Here 2480 * 2 / 3 truncates to 1653 and 3508 * 2 / 3 to 2338. The part ends at column 2478
    // and row 3506, so the page's last column and last row stay outside it.
    SetPage(CoordinatePage(2480, 3508));
    ASSERT_TRUE(RunSplitWindow(MainUi().九等份, [&](SplitControls&) {
        ASSERT_EQ(PartCanvases->size(), 9);
        EXPECT_EQ(Part(9)->Image(), page_.copy(1653, 2338, 826, 1169));
        // Part 6 lies directly above part 9 in the same column and has the same size, so only the
        // row edge tells them apart.
        EXPECT_NE(Part(9)->Image(), Part(6)->Image());
    }));
}

TEST_F(SplitWindowTest, EveryMenuItemTicksItselfAloneAndOpensTheWindow)
{
    MainControls& m = MainUi();
    // The opening order differs from the menu order. Each later pass starts with the previous item
    // still ticked, so it also proves that the old tick is cleared.
    for (QAction* item : {m.六等份, m.手动裁减, m.两等分竖, m.九等份, m.四等份, m.两等份横}) {
        SCOPED_TRACE(item->text().toStdString());
        EXPECT_TRUE(RunSplitWindow(item, [](SplitControls&) {}));
        for (QAction* other : {m.两等份横, m.两等分竖, m.四等份, m.六等份, m.九等份, m.手动裁减})
            EXPECT_EQ(other->isChecked(), other == item);
    }
}

TEST_F(SplitWindowTest, MainToolBarSplitButtonOpensTheTickedMode)
{
    // setChecked ticks the item without emitting triggered, so the window is opened by the tool
    // bar button alone, which has to read the mode from the tick.
    MainUi().四等份->setChecked(true);
    EXPECT_TRUE(RunSplitWindowFrom([] { MainUi().工具条1按钮[6]->trigger(); }, [](SplitControls& ui) {
        EXPECT_EQ(ui.window->windowTitle(), QStringLiteral("分割图片"));
        EXPECT_TRUE(ui.window->isModal());
        EXPECT_EQ(PartCanvases->size(), 4);
    }));
}

TEST_F(SplitWindowTest, ManualModeOpensWithTheWholePictureAloneAndLaterModesEndIt)
{
    ASSERT_TRUE(RunSplitWindow(MainUi().手动裁减, [&](SplitControls& ui) {
        EXPECT_EQ(TabCaptions(ui), QStringList{QStringLiteral("主图")});
        EXPECT_TRUE(PartRecords->isEmpty());
        EXPECT_EQ(ManualSplit, 1);
        ExpectOnlyShown(WholePictureCanvas);
        // Empties the record first, so that the counts below cover these two clicks only.
        ClearRecordedDialogs();
        OnSplitToolbarButtonClick(6);
        EXPECT_TRUE(RecordedDialogs().empty());
        // With no parts to write, this click still reports success once, while the folder named in
        // 编辑框2 must hold no files.
        OnSplitToolbarButtonClick(7);
        ASSERT_EQ(RecordedDialogs().size(), 1u);
        EXPECT_EQ(RecordedDialogs()[0].text, QStringLiteral("图片保存成功"));
        EXPECT_TRUE(QDir(MainUi().编辑框2->text()).entryList(QDir::Files).isEmpty());
        // The tool bar's splits leave the mode as it is.
        OnSplitToolbarButtonClick(2);
        EXPECT_EQ(ManualSplit, 1);
    }));
    // The previous window was closed with ManualSplit at 1, so the 0 seen here is set by opening
    // in another mode.
    ASSERT_TRUE(RunSplitWindow(MainUi().四等份, [](SplitControls&) { EXPECT_EQ(ManualSplit, 0); }));
}

TEST_F(SplitWindowTest, TwoPartButtonFollowsTheDirectionPopUpNotTheMenu)
{
    ASSERT_TRUE(RunSplitWindow(MainUi().两等分竖, [&](SplitControls& ui) {
        EXPECT_EQ(Part(1)->size(), QSize(150, 203));
        // The window was opened with left and right halves, but its own pop-up starts on 横向分割, so
        // the button recuts 301x203 into halves of 301x101.
        ui.工具条1按钮[1]->trigger();
        EXPECT_EQ(Part(1)->size(), QSize(301, 101));
        // Choosing a direction recuts at once, without another click on the button.
        ui.竖向分割->trigger();
        EXPECT_TRUE(ui.竖向分割->isChecked());
        EXPECT_FALSE(ui.横向分割->isChecked());
        EXPECT_EQ(Part(1)->size(), QSize(150, 203));
        // Going through four parts and back shows that the button remembers the chosen direction.
        ui.工具条1按钮[2]->trigger();
        ASSERT_EQ(PartCanvases->size(), 4);
        ui.工具条1按钮[1]->trigger();
        EXPECT_EQ(Part(2)->Image(), page_.copy(150, 0, 150, 203));
        EXPECT_EQ(ui.高级选择夹1->currentIndex(), 0);
        ExpectOnlyShown(WholePictureCanvas);
        ui.横向分割->trigger();
        EXPECT_EQ(Part(2)->Image(), page_.copy(0, 101, 301, 101));
    }));
}

TEST_F(SplitWindowTest, ResplitReplacesEditedPartsWithFreshCuts)
{
    ASSERT_TRUE(RunSplitWindow(MainUi().四等份, [&](SplitControls& ui) {
        Part(1)->Clear();
        // A part's pixels are its own: the page and the whole picture keep theirs.
        EXPECT_EQ(WholePictureCanvas->Image(), page_);
        // This pixel was qRgb(10, 10, 0) on the page; white proves that Clear reached the part
        // before the other canvases are found unchanged.
        EXPECT_EQ(Part(1)->Image().pixel(10, 10), qRgb(255, 255, 255));
        EXPECT_EQ(Part(2)->Image(), page_.copy(150, 0, 150, 101));
        (*PartRecords)[0].angle = 45;
        // Six parts of 301x203 measure 150x67. The tab count becomes 7, the whole picture plus
        // six, and the angle set above must not survive in the new record.
        ui.工具条1按钮[3]->trigger();
        ASSERT_EQ(PartCanvases->size(), 6);
        EXPECT_EQ(PartRecords->size(), 6);
        EXPECT_EQ(ui.高级选择夹1->count(), 7);
        EXPECT_EQ(Part(1)->Image(), page_.copy(0, 0, 150, 67));
        EXPECT_EQ((*PartRecords)[0].angle, 0.0f);
    }));
    EXPECT_EQ(MainUi().画板1->Image(), page_);
}

TEST_F(SplitWindowTest, DropDownArrowsPopUpTheirMenus)
{
    ASSERT_TRUE(RunSplitWindow(MainUi().两等份横, [&](SplitControls& ui) {
        EXPECT_TRUE(ui.横向分割->isChecked());
        EXPECT_TRUE(ui.单张->isChecked());
        // Button 2 has no menu, so the call must leave the one belonging to button 1 closed.
        OnSplitToolbar1DropDown(2);
        EXPECT_FALSE(ui.二等份菜单->isVisible());
        OnSplitToolbar1DropDown(1);
        // The menu is already visible when the handler returns, so the handler does not wait for a
        // choice. It is closed again before the next one is tried.
        EXPECT_TRUE(ui.二等份菜单->isVisible());
        ui.二等份菜单->close();
        OnSplitToolbar2DropDown(6);
        EXPECT_TRUE(ui.矫正菜单->isVisible());
        ui.矫正菜单->close();
        // DelayedPopup would show the menu only after the button is held down, so the mode has to
        // be one of the others.
        EXPECT_NE(ui.工具条1事件->ButtonAt(1)->popupMode(), QToolButton::DelayedPopup);
        EXPECT_NE(ui.工具条2事件->ButtonAt(6)->popupMode(), QToolButton::DelayedPopup);
    }));
}

TEST_F(SplitWindowTest, WindowDefinitionPlacesEveryControl)
{
    ASSERT_TRUE(RunSplitWindow(MainUi().两等份横, [&](SplitControls& ui) {
        // The boxes of the definition, at its client size (the layout follows any other).
        ui.window->resize(754, 678);
        QApplication::processEvents();
        auto captions = [](const QList<QAction*>& actions) {
            QStringList out;
            for (const QAction* a : actions) out << (a->isSeparator() ? QStringLiteral("|") : a->text());
            return out;
        };
        // Separators count as entries, so the indexes used with these lists include them: the save
        // buttons are 6 and 7, not 5 and 6.
        EXPECT_EQ(captions(ui.工具条1按钮), QStringList({"手动分割", "二等份", "四等份", "六等份", "九等份", "|",
                                                         "保存当前图片", "保存所有图片"}));
        EXPECT_EQ(captions(ui.工具条2按钮),
                  QStringList({"裁剪", "|", "顺时针90°", "逆时针90°", "旋转任意角度", "手动旋转", "自动矫正"}));
        for (const QAction* a : ui.工具条1按钮) {
            if (!a->isSeparator()) {
                // actualSize never returns more than the icon offers, so asking for 64 reveals the
                // real size of the picture.
                EXPECT_EQ(a->icon().actualSize(QSize(64, 64)), QSize(32, 32));
            }
        }
        for (const QAction* a : ui.工具条2按钮) {
            if (!a->isSeparator()) {
                EXPECT_EQ(a->icon().actualSize(QSize(64, 64)), QSize(24, 24));
            }
        }
        EXPECT_EQ(ui.工具条1->geometry(), QRect(0, 0, 753, 36));
        // At 754x678 the canvas area is the client width less 18 for the vertical scroll bar, and
        // runs from 136 to 640, which is 38 above the bottom edge.
        EXPECT_EQ(ui.画板1->geometry(), QRect(0, 136, 736, 504));
        EXPECT_FALSE(ui.画板1->isVisible());
        EXPECT_EQ(ui.状态条1->geometry(), QRect(0, 657, 753, 20));
        EXPECT_EQ(ui.状态条1面板[0]->text(), QStringLiteral("状态"));
        EXPECT_EQ(ui.状态条1面板[0]->width(), 50);
        EXPECT_EQ(ui.按钮1->geometry(), QRect(584, 72, 80, 32));
        EXPECT_EQ(ui.时钟1->interval(), 10);
        EXPECT_EQ(ui.线1->geometry(), QRect(560, 0, 100, 100));
        EXPECT_EQ(ui.线2->geometry(), QRect(544, -32, 100, 100));
        EXPECT_FALSE(ui.线1->isVisible());
        for (const char* name : {"工具条1", "工具条2", "高级选择夹1", "画板1", "纵向滚动条1", "横向滚动条1", "遮挡",
                                 "状态条1", "线1", "线2", "二等份菜单", "矫正菜单", "按钮1", "时钟1"})
            EXPECT_TRUE(ui.window->findChild<QObject*>(QString::fromUtf8(name))) << name;
        // Canvases scroll beneath the window's other controls.
        const QObjectList children = ui.window->children();
        // Qt stacks sibling widgets in the order of the child list, later ones on top, so a lower
        // index means the canvas lies beneath.
        EXPECT_LT(children.indexOf(Part(1)), children.indexOf(ui.横向滚动条1));
        EXPECT_LT(children.indexOf(WholePictureCanvas.data()), children.indexOf(ui.高级选择夹1));
    }));
}

TEST_F(SplitWindowTest, LayoutFollowsTheClientSizeAndScrollRangesTheShownCanvas)
{
    SetPage(CoordinatePage(1600, 1000));
    ASSERT_TRUE(RunSplitWindow(MainUi().两等分竖, [&](SplitControls& ui) {
        QApplication::processEvents();  // the frame is known once the window is on screen
        EXPECT_EQ(ui.window->frameGeometry().size(), QSize(770, 717));
        ui.window->resize(754, 678);
        QApplication::processEvents();
        EXPECT_EQ(ui.纵向滚动条1->geometry(), QRect(736, 136, 18, 504));
        EXPECT_EQ(ui.横向滚动条1->geometry(), QRect(0, 640, 736, 18));
        EXPECT_EQ(ui.遮挡->pos(), QPoint(736, 640));
        EXPECT_EQ(ui.高级选择夹1->width(), 754);
        EXPECT_EQ(ui.工具条2->width(), 754);
        ui.window->resize(900, 800);
        QApplication::processEvents();
        EXPECT_EQ(ui.纵向滚动条1->geometry(), QRect(882, 136, 18, 626));
        EXPECT_EQ(ui.横向滚动条1->geometry(), QRect(0, 762, 882, 18));
        EXPECT_EQ(ui.遮挡->pos(), QPoint(882, 762));
        // The range is the picture size less the visible area: 1000 - 626 = 374 down and 1600 -
        // 882 = 718 across.
        EXPECT_EQ(ui.纵向滚动条1->maximum(), 1000 - 626);
        EXPECT_EQ(ui.横向滚动条1->maximum(), 1600 - 882);

        ui.高级选择夹1->setCurrentIndex(2);
        ExpectOnlyShown(Part(2));
        EXPECT_EQ(ui.横向滚动条1->maximum(), 0);  // 800 wide: fits
        EXPECT_EQ(ui.纵向滚动条1->maximum(), 1000 - 626);
        ui.纵向滚动条1->setValue(50);
        // The canvas itself moves up: 136 - 50 = 86.
        EXPECT_EQ(Part(2)->pos(), QPoint(0, 86));
        // Scrolled up, it still shows only inside the canvas area, not over the tab strip.
        const QRect area(0, 136, 882, 762 - 136);
        // The mask is in the canvas's own coordinates, so it is limited to the canvas and then
        // shifted into the window's. Here it must leave out the top 50 rows, which would otherwise
        // cover the tabs.
        EXPECT_EQ((Part(2)->mask().boundingRect() & Part(2)->rect()).translated(Part(2)->pos()),
                  area & Part(2)->geometry());
        ui.纵向滚动条1->setValue(ui.纵向滚动条1->maximum());
        // QRect::bottom is the last row inside, hence the + 1. At the maximum of 374 the canvas
        // starts at -238 and ends at 762, level with the scroll bar.
        EXPECT_EQ(Part(2)->geometry().bottom() + 1, ui.纵向滚动条1->geometry().bottom() + 1);
        ui.高级选择夹1->setCurrentIndex(0);
        // The part was scrolled to its end, yet the whole picture must appear at the origin, so
        // changing tabs starts from unscrolled.
        ExpectOnlyShown(WholePictureCanvas);
        ui.横向滚动条1->setValue(100);
        EXPECT_EQ(WholePictureCanvas->pos(), QPoint(-100, 136));
    }));
}

struct ClientSizeCase {
    const char* name;
    QSize client;
};

// gtest finds this overload by argument type and prints the name in failure messages instead of
// raw bytes; it has to stay in the namespace of ClientSizeCase.
void PrintTo(const ClientSizeCase& c, std::ostream* os)
{
    *os << c.name;
}

class SplitStatusBarTest : public SplitWindowTest, public ::testing::WithParamInterface<ClientSizeCase> {};

TEST_P(SplitStatusBarTest, StatusBarEndsOnTheBottomEdgeBelowTheCanvasArea)
{
    const QSize client = GetParam().client;
    ASSERT_TRUE(RunSplitWindow(MainUi().两等份横, [&](SplitControls& ui) {
        ui.window->resize(client);
        QApplication::processEvents();
        // Stops here if the window did not take the requested size, since the positions below are
        // derived from it.
        ASSERT_EQ(ui.window->size(), client);
        // For 640x500 this is (0, 479, 639, 20): the bar ends at 499, leaving one free row below
        // it and one free column on its right.
        EXPECT_EQ(ui.状态条1->geometry(), QRect(0, client.height() - 21, client.width() - 1, 20));
        EXPECT_EQ(ui.状态条1->y() + ui.状态条1->height(), client.height() - 1);
        const QRect canvasArea(0, 136, ui.纵向滚动条1->x(), ui.横向滚动条1->y() - 136);
        EXPECT_FALSE(ui.状态条1->geometry().intersects(canvasArea));
    }));
}

INSTANTIATE_TEST_SUITE_P(
    SplitClientSizes, SplitStatusBarTest,
    ::testing::Values(ClientSizeCase{"AsDefined754x678", {754, 678}}, ClientSizeCase{"Smaller640x500", {640, 500}},
                      ClientSizeCase{"Larger1200x900", {1200, 900}}),
    [](const ::testing::TestParamInfo<ClientSizeCase>& info) { return std::string(info.param.name); });

TEST_F(SplitWindowTest, ReopeningStartsAgainFromThePage)
{
    // Leaves the first window with two parts and with both pop-up choices changed from their
    // defaults.
    ASSERT_TRUE(RunSplitWindow(MainUi().九等份, [&](SplitControls& ui) {
        ui.竖向分割->trigger();
        ui.全部->trigger();
        EXPECT_EQ(PartCanvases->size(), 2);
    }));
    // The second window must show nine fresh parts, 10 tabs with the whole picture, and the
    // default choices again. The first part is 301 / 3 = 100 by 203 / 3 = 67.
    ASSERT_TRUE(RunSplitWindow(MainUi().九等份, [&](SplitControls& ui) {
        EXPECT_EQ(TabCaptions(ui).size(), 10);
        EXPECT_TRUE(ui.横向分割->isChecked());
        EXPECT_TRUE(ui.单张->isChecked());
        EXPECT_EQ(Part(1)->Image(), page_.copy(0, 0, 100, 67));
    }));
}

}  // namespace
