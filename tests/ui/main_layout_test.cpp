/*
 * Checks where the main window's layout puts its page view, scroll bars, rulers and panels for
 * given client sizes. The parameterised test resizes a shown window and compares exact boxes from
 * a LayoutCase; the others cover a size below the minimum, the layout done before showing, a
 * window above the screen and a call with no window. They read the geometry through MainUi(), the
 * set of controls that the window fixture fills.
 */
#include "app/main_layout.h"
#include "main_window_fixture.h"

#include <ostream>

namespace {
struct LayoutCase {
    int w, h;
    QRect frame, vertical, horizontal, corner;
    QPoint busy;
};

// Test names and listings show the client size, not the bytes of the case.
void PrintTo(const LayoutCase& c, std::ostream* out)
{
    *out << "client " << c.w << "x" << c.h;
}

// WithParamInterface adds just the parameter, because MainWindowTest already brings the gtest base
// class that TestWithParam would add a second time.
class MainLayoutTest : public MainWindowTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(MainLayoutTest, ResizingTheClientAreaPlacesThePageViewAndPanels)
{
    const LayoutCase& c = GetParam();
    ShowWithClientSize(c.w, c.h);
    const MainControls& ui = MainUi();
    // Stops here if the window did not take the requested size, since every expected box is
    // derived from it.
    ASSERT_EQ(ui.central->size(), QSize(c.w, c.h));

    // At 1000x800 the frame runs from (304, 104) to the client edges, giving 696x696. The bars are
    // 18 thick and start 25 inside the frame: the vertical one sits at x 1000-18=982 and y
    // 104+25=129, with height 800-129-18=653.
    EXPECT_EQ(ui.图片框1->geometry(), c.frame);
    EXPECT_EQ(ui.纵向滚动条1->geometry(), c.vertical);
    EXPECT_EQ(ui.横向滚动条1->geometry(), c.horizontal);
    EXPECT_EQ(ui.遮挡1->geometry(), c.corner);
    // The expected points fit (w-272)/2 and (h-104)/2: 1000x800 gives 364 and 348, 1200x900 gives
    // 464 and 398.
    EXPECT_EQ(ui.图片框3->pos(), c.busy);
    EXPECT_EQ(ui.图片框2->pos(), c.busy);

    // Rulers and the image tool bar follow the frame; their other sides keep the design.
    EXPECT_EQ(ui.画板x->geometry(), QRect(24, 0, c.frame.width(), 24));
    EXPECT_EQ(ui.图片框x->geometry(), QRect(24, 0, c.frame.width(), 24));
    EXPECT_EQ(ui.画板y->geometry(), QRect(0, 24, 24, c.frame.height()));
    EXPECT_EQ(ui.图片框y->geometry(), QRect(0, 24, 24, c.frame.height()));
    EXPECT_EQ(ui.工具条2->geometry(), QRect(304, 60, c.frame.width(), 42));
    EXPECT_EQ(ui.图片预览->geometry(), QRect(306, 104, 300, 466));
    EXPECT_EQ(ui.画板1->pos(), QPoint(-16, 24));
}

INSTANTIATE_TEST_SUITE_P(
    ClientSizes, MainLayoutTest,
    ::testing::Values(
        LayoutCase{1000, 800, {304, 104, 696, 696}, {982, 129, 18, 653}, {329, 782, 653, 18}, {982, 782, 18, 18}, {364, 348}},
        // Halves truncate: 364.5 and 348.5.
        LayoutCase{1001, 801, {304, 104, 697, 697}, {983, 129, 18, 654}, {329, 783, 654, 18}, {983, 783, 18, 18}, {364, 348}},
        LayoutCase{1200, 900, {304, 104, 896, 796}, {1182, 129, 18, 753}, {329, 882, 853, 18}, {1182, 882, 18, 18}, {464, 398}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) {
        // gtest accepts only letters, digits and underscores in these names, and they must be
        // unique; sizes such as 1000x800 meet both.
        return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
    });

TEST_F(MainWindowTest, AVerySmallWindowKeepsEverySizePositive)
{
    ShowWithClientSize(50, 30);
    const MainControls& ui = MainUi();
    EXPECT_EQ(ui.central->size(), MainWindowMinimumClientSize());
    for (QWidget* w : std::initializer_list<QWidget*>{ui.图片框1, ui.纵向滚动条1, ui.横向滚动条1, ui.画板x, ui.画板y,
                                                      ui.图片框x, ui.图片框y, ui.工具条2}) {
        EXPECT_GT(w->width(), 0) << w->objectName().toStdString();
        EXPECT_GT(w->height(), 0) << w->objectName().toStdString();
    }
    // The scroll bars still end at the client edges.
    EXPECT_EQ(ui.纵向滚动条1->geometry().bottom() + 1 + 18, ui.central->height());
    // QRect::right() is the last column inside the box, so 1 is added to reach the edge, then 18
    // for the corner piece.
    EXPECT_EQ(ui.横向滚动条1->geometry().right() + 1 + 18, ui.central->width());
}

TEST_F(MainWindowTest, TheFirstLayoutSeesTheClientSizeBeforeTheWindowShows)
{
    const MainControls& ui = MainUi();
    // The window must still be hidden, or the sizes below could come from the layout of a later
    // show.
    ASSERT_FALSE(window_->isVisible());
    EXPECT_EQ(ui.图片框1->width(), ui.central->width() - 304);
    EXPECT_EQ(ui.图片框1->height(), ui.central->height() - 104);
    EXPECT_EQ(ui.遮挡1->pos(), QPoint(ui.central->width() - 18, ui.central->height() - 18));
}

TEST_F(MainWindowTest, AWindowAboveTheScreenMovesDownAtItsNextResizeOnly)
{
    ShowWithClientSize(1000, 800);
    window_->move(60, -40);
    QApplication::processEvents();
    ASSERT_LT(window_->y(), 0);  // moving alone runs no layout

    // The width changes by 10 so that a real resize event arrives. The layout then lifts y from
    // -40 to 0 and leaves x at 60.
    window_->resize(window_->width() + 10, window_->height());
    QApplication::processEvents();
    EXPECT_EQ(window_->pos(), QPoint(60, 0));
}

TEST(MainLayoutWithoutWindowTest, DoesNothing)
{
    // The precondition of this test: no window may be left over from an earlier one. The call
    // below then passes by returning without touching a control.
    ASSERT_EQ(MainUi().window, nullptr);
    LayoutMainWindow();
}
}  // namespace
