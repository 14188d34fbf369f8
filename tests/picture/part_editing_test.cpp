/*
 * Tests the turning and cropping of single parts in the split window, first the angle arithmetic
 * through value tables, then the real window through its buttons and mouse events. A part consists
 * of a canvas, Part(k), and a record at index k - 1 that holds its base picture and the angle it
 * is turned by. A free turn changes the record's angle and redraws the canvas from the base; a
 * total that is a whole number of quarters is folded into the picture, and the angle returns to 0.
 * The window's checks run in a callback while the split window is open, since the parts are gone
 * once it closes.
 */
#include "picture/part_editing.h"

#include "picture/crop_window.h"
#include "picture/rotation.h"
#include "platform/bitmap_ops.h"

#include "split_window_fixture.h"

#include <cmath>

namespace {

// One addition of a turn to a part's stored angle. Angles count counter-clockwise here, so a
// clockwise quarter is 270 and a typed clockwise 30 is 360 - 30 = 330. total is the sum after
// whole turns are taken off, and quarter tells whether it can be folded into the picture.
struct FoldCase {
    const char* name;
    float recordAngle, turn;
    float total;
    bool quarter;
};

class FoldTest : public ::testing::TestWithParam<FoldCase> {};

TEST_P(FoldTest, TotalIsReducedAndQuartersAreFolded)
{
    const FoldCase& c = GetParam();
    const float total = FoldedTotal(c.recordAngle, c.turn);
    EXPECT_NEAR(total, c.total, 1e-3);
    EXPECT_EQ(IsQuarterTotal(total), c.quarter);
}

// Whole turns come off until the total is within 360 either way, and the sign stays: 330 + 300 =
// 630 becomes 270, 720 stops at 360, and -1000030 becomes -310. A total of 360 counts as a
// quarter, but 89.5 is not rounded up to one.
INSTANTIATE_TEST_SUITE_P(
    Totals, FoldTest,
    ::testing::Values(FoldCase{"ClockwiseButton", 0, 270, 270, true}, FoldCase{"CounterClockwiseButton", 0, 90, 90, true},
                      FoldCase{"TypedThirty", 0, 330, 330, false},
                      FoldCase{"TypedSixtyAfterThirty", 330, 300, 270, true},
                      FoldCase{"TypedZeroIsAFullTurn", 0, 360, 360, true},
                      FoldCase{"TwiceTypedHundredSixty", 200, 200, 40, false},
                      FoldCase{"NegativeTotalStays", 0, -30, -30, false},
                      FoldCase{"TwoFullTurns", 0, 720, 360, true},
                      FoldCase{"HugeNegativeTurn", 0, -1000030, -310, false},
                      FoldCase{"HugeTurnKeepsLaterSmallOnes", 10, 1000000, 290, false},
                      FoldCase{"AlmostAQuarter", 0, 89.5f, 89.5f, false}),
    [](const ::testing::TestParamInfo<FoldCase>& info) { return std::string(info.param.name); });

// dx and dy run from the press point to the mouse, with y growing downward. shown is the angle for
// the status bar and turn the one applied to the part; turn is empty when the mouse is back on the
// press point, as there is no direction then.
struct DragCase {
    const char* name;
    int dx, dy;
    float shown;
    std::optional<float> turn;
};

class DragAngleTest : public ::testing::TestWithParam<DragCase> {};

TEST_P(DragAngleTest, ShownAngleAndTurnFollowTheDragDirection)
{
    const DragCase& c = GetParam();
    const DragAngle a = DragAngleOf(c.dx, c.dy);
    EXPECT_NEAR(a.shown, c.shown, 1e-3);
    // Has to stop the test on a mismatch, because the next step reads both optionals.
    ASSERT_EQ(a.turn.has_value(), c.turn.has_value());
    if (c.turn) {
        EXPECT_NEAR(*a.turn, *c.turn, 1e-3);
    }
}

constexpr float kB = 26.56505f;  // arc tangent of 1/2 in degrees

// For (100, 50) the arc tangent of 50 / 100 is 26.565, so 206.565 is shown and the part turns by
// 26.565. A level drag to the right gives a turn of 360, not 0.
INSTANTIATE_TEST_SUITE_P(
    Directions, DragAngleTest,
    ::testing::Values(DragCase{"RightAndBelow", 100, 50, 180 + kB, kB}, DragCase{"RightAndLevel", 100, 0, 180, 360},
                      DragCase{"RightAndAbove", 100, -50, 180 - kB, 360 - kB},
                      DragCase{"StraightDown", 0, 50, 270, 90}, DragCase{"StraightUp", 0, -50, 90, 90},
                      DragCase{"LeftAndBelow", -100, 50, 360 - kB, -kB}, DragCase{"LeftAndLevel", -50, 0, 0, 180},
                      DragCase{"LeftAndAbove", -100, -50, kB, 180 + kB},
                      DragCase{"PressPoint", 0, 0, 90, std::nullopt}),
    [](const ::testing::TestParamInfo<DragCase>& info) { return std::string(info.param.name); });

// A page of 80 x 40 split in four: part 1 is 40 x 20, grey with a black block at its top left.
class PartEditingTest : public SplitWindowTest {
protected:
    // The block covers pixels 2 to 7 both ways, off the centre of the part, so its place after a
    // turn tells clockwise from counter-clockwise. part1_ is the expected content of the first
    // part before any turn.
    void SetUp() override
    {
        SplitWindowTest::SetUp();
        QImage page(80, 40, QImage::Format_RGB32);
        page.fill(qRgb(200, 210, 220));
        for (int y = 2; y < 8; ++y)
            for (int x = 2; x < 8; ++x) page.setPixel(x, y, qRgb(0, 0, 0));
        SetPage(page);
        part1_ = page.copy(0, 0, 40, 20);
    }

    // Runs act on the four-part window with tab 1 current.
    void OnFirstPart(const std::function<void(SplitControls&)>& act)
    {
        // An ASSERT inside the callback leaves just the callback, not the test, so code after this
        // call still runs.
        ASSERT_TRUE(RunSplitWindow(MainUi().四等份, [&](SplitControls& ui) {
            ui.高级选择夹1->setCurrentIndex(1);
            act(ui);
        }));
    }

    static bool BlackAt(const Canvas* c, int x, int y) { return c->Image().pixel(x, y) == qRgb(0, 0, 0); }

    QImage part1_;
};

TEST_F(PartEditingTest, QuarterButtonsTurnTheWaysTheirCaptionsSay)
{
    OnFirstPart([&](SplitControls& ui) {
        ui.工具条2按钮[2]->trigger();  // 顺时针90°
        ASSERT_EQ(Part(1)->size(), QSize(20, 40));
        // Clockwise, (x, y) of the 40 x 20 part goes to (19 - y, x), which puts the block at x 12
        // to 17 and y 2 to 7. Counter-clockwise it goes to (y, 39 - x), at x 2 to 7 and y 32 to
        // 37.
        EXPECT_TRUE(BlackAt(Part(1), 15, 3));  // the top-left block went to the top right
        EXPECT_EQ(DecodeBmp((*PartRecords)[0].picture), Part(1)->Image());
        EXPECT_EQ((*PartRecords)[0].angle, 0.0f);
        ExpectOnlyShown(Part(1));
        // Together with the first click these make four quarters, which must restore the pixels
        // exactly.
        for (int i = 0; i < 3; ++i) ui.工具条2按钮[2]->trigger();
        EXPECT_EQ(Part(1)->Image(), part1_);

        ui.工具条2按钮[3]->trigger();  // 逆时针90°
        ASSERT_EQ(Part(1)->size(), QSize(20, 40));
        EXPECT_TRUE(BlackAt(Part(1), 3, 35));  // to the bottom left
        EXPECT_EQ(DecodeBmp((*PartRecords)[0].picture), RotateQuarterTurns(part1_, -1));
    });
}

TEST_F(PartEditingTest, TypedAnglesTurnClockwiseAndFoldOnAQuarter)
{
    // One answer is taken per dialog, so the list has to hold as many as the clicks on the free
    // rotation button.
    QStringList answers{QStringLiteral("30"), QStringLiteral("60")};
    SetDialogResponder([&](const DialogCall&) { return DialogAnswer{0, answers.takeFirst(), true}; });
    OnFirstPart([&](SplitControls& ui) {
        const QByteArray base = (*PartRecords)[0].picture;
        ui.工具条2按钮[4]->trigger();
        ASSERT_FALSE(RecordedDialogs().empty());
        EXPECT_EQ(RecordedDialogs().back().text, QStringLiteral("请输入需要调整角度"));
        EXPECT_EQ(RecordedDialogs().back().title, QStringLiteral("自由旋转"));
        EXPECT_FLOAT_EQ((*PartRecords)[0].angle, 330);
        EXPECT_EQ((*PartRecords)[0].picture, base);  // the rotation base stays
        // The part is drawn from the untouched base with the total angle, not from what the canvas
        // showed before.
        EXPECT_EQ(Part(1)->Image(), DecodeBmp(RotateBmp24Bytes(base, 330)));
        ui.工具条2按钮[4]->trigger();
        // 30 and 60 clockwise make one clockwise quarter, folded into the picture.
        EXPECT_EQ((*PartRecords)[0].angle, 0.0f);
        EXPECT_EQ(Part(1)->Image(), RotateQuarterTurns(part1_, 1));
        EXPECT_EQ(DecodeBmp((*PartRecords)[0].picture), Part(1)->Image());
    });
}

TEST_F(PartEditingTest, TypedTextThatTurnsNothing)
{
    // Besides text that is no number, figures far out of range are refused. The last case is a
    // valid angle in a dialog that was cancelled. A new split window for each case gives it a
    // fresh record.
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {{"abc", true}, {"", true}, {"1e7", true}, {"-2000000", true}, {"inf", true}, {"nan", true}, {"45", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SetDialogResponder([&](const DialogCall&) { return DialogAnswer{0, QString::fromUtf8(c.text), c.ok}; });
        OnFirstPart([&](SplitControls& ui) {
            ui.纵向滚动条1->setValue(0);
            ui.工具条2按钮[4]->trigger();
            EXPECT_EQ((*PartRecords)[0].angle, 0.0f);
            EXPECT_EQ(Part(1)->Image(), part1_);
            ExpectOnlyShown(Part(1));
        });
    }
}

TEST_F(PartEditingTest, DragTurnsThePartByTheLinesDirection)
{
    OnFirstPart([&](SplitControls& ui) {
        Canvas* c = Part(1);
        ui.工具条2按钮[5]->trigger();  // 手动旋转
        EXPECT_EQ(ManualRotateMode, 1);
        EXPECT_EQ(c->cursor().shape(), Qt::CrossCursor);
        // The press moves the line widgets onto the part's canvas, so their geometry is in canvas
        // coordinates. 线2 serves drags that go down to the right, 线1 those that go up to the
        // right.
        SendMouse(c, QEvent::MouseButtonPress, {10, 10});
        EXPECT_EQ(ManualRotateDragging, 1);
        EXPECT_EQ(ui.线1->parentWidget(), c);
        SendMouse(c, QEvent::MouseMove, {30, 20});
        // From (10, 10) to (30, 20) is dx 20 and dy 10: 180 + 26.565.
        EXPECT_EQ(ui.状态条1面板[1]->text(), QStringLiteral("当前角度 206.565"));
        EXPECT_TRUE(ui.线2->isVisible());
        EXPECT_FALSE(ui.线1->isVisible());
        EXPECT_EQ(ui.线2->geometry(), QRect(10, 10, 20, 10));
        // Beyond the left or top edge under the capture: ignored.
        SendMouse(c, QEvent::MouseMove, {-5, 4});
        EXPECT_EQ(ui.线2->geometry(), QRect(10, 10, 20, 10));
        SendMouse(c, QEvent::MouseMove, {30, 0});
        EXPECT_TRUE(ui.线1->isVisible());  // up and right: "/"
        SendMouse(c, QEvent::MouseMove, {10, 18});
        // The width between the two points is 0 here and is raised to 1, or the line would vanish.
        EXPECT_EQ(ui.线2->geometry(), QRect(10, 10, 1, 8));  // straight down still shows a line
        EXPECT_EQ(ui.状态条1面板[1]->text(), QStringLiteral("当前角度 270"));
        // Goes back to the first direction, so the release applies 26.565 and not the 270 just
        // shown.
        SendMouse(c, QEvent::MouseMove, {30, 20});
        SendMouse(c, QEvent::MouseButtonRelease, {30, 20});
        EXPECT_NEAR((*PartRecords)[0].angle, kB, 1e-3);
        EXPECT_EQ(Part(1)->Image(), DecodeBmp(RotateBmp24Bytes((*PartRecords)[0].picture, (*PartRecords)[0].angle)));
        EXPECT_EQ(ui.状态条1面板[1]->text(), QString());
        EXPECT_EQ(ManualRotateMode, 0);
        EXPECT_EQ(ManualRotateDragging, 0);
        EXPECT_FALSE(ui.线1->isVisible() || ui.线2->isVisible());
        EXPECT_EQ(c->cursor().shape(), Qt::ArrowCursor);
        // One drag per 手动旋转: a new press does nothing.
        SendMouse(c, QEvent::MouseButtonPress, {5, 5});
        EXPECT_EQ(ManualRotateDragging, 0);
    });
}

TEST_F(PartEditingTest, ReleaseAtThePressPointTurnsNothing)
{
    OnFirstPart([&](SplitControls& ui) {
        ui.工具条2按钮[5]->trigger();
        SendMouse(Part(1), QEvent::MouseButtonPress, {10, 10});
        SendMouse(Part(1), QEvent::MouseMove, {25, 12});
        // Moving away and back shows that the end point decides, not whether the mouse has moved.
        // The refused turn still ends the manual mode.
        SendMouse(Part(1), QEvent::MouseMove, {10, 10});
        SendMouse(Part(1), QEvent::MouseButtonRelease, {10, 10});
        EXPECT_EQ(ui.状态条1面板[1]->text(), QStringLiteral("旋转角度错误，点击鼠标左键不放，调整好角度后松开按键"));
        EXPECT_EQ((*PartRecords)[0].angle, 0.0f);
        EXPECT_EQ(Part(1)->Image(), part1_);
        EXPECT_EQ(ManualRotateMode, 0);
    });
}

TEST_F(PartEditingTest, TabChangeAndOtherButtonsEndTheManualRotation)
{
    OnFirstPart([&](SplitControls& ui) {
        ui.工具条2按钮[5]->trigger();
        SendMouse(Part(1), QEvent::MouseButtonPress, {10, 10});
        SendMouse(Part(1), QEvent::MouseMove, {20, 14});
        // The tab changes in the middle of a drag, so the mode, the drag, the lines and the cursor
        // all have to be reset without a release.
        ui.高级选择夹1->setCurrentIndex(2);
        EXPECT_EQ(ManualRotateMode + ManualRotateDragging, 0);
        EXPECT_FALSE(ui.线1->isVisible() || ui.线2->isVisible());
        EXPECT_EQ(Part(1)->cursor().shape(), Qt::ArrowCursor);
        ui.工具条2按钮[5]->trigger();
        ui.工具条2按钮[3]->trigger();
        EXPECT_EQ(ManualRotateMode, 0);
        SendMouse(Part(2), QEvent::MouseButtonPress, {10, 10});
        EXPECT_EQ(ManualRotateDragging, 0);
        // A new split destroys the canvas holding the lines; they stay the window's.
        ui.工具条2按钮[5]->trigger();
        // The press makes the lines children of the canvas, and Qt deletes children with their
        // parent. They must go back to the window before the new split deletes the canvas.
        SendMouse(Part(2), QEvent::MouseButtonPress, {10, 10});
        ui.工具条1按钮[4]->trigger();
        EXPECT_EQ(ui.线1->parentWidget(), ui.window);
    });
}

TEST_F(PartEditingTest, WholePictureTabTurnsNothing)
{
    OnFirstPart([&](SplitControls& ui) {
        ui.高级选择夹1->setCurrentIndex(0);
        // The free rotation button among these must not even ask for an angle.
        for (int i : {2, 3, 4, 5}) ui.工具条2按钮[i]->trigger();
        EXPECT_EQ(ManualRotateMode, 0);
        EXPECT_TRUE(RecordedDialogs().empty());
        EXPECT_EQ(WholePictureCanvas->Image(), page_);
    });
}

// Runs act on the part crop window once it is on screen, then closes it.
void OnCropWindow(std::function<void(CropControls&)> act)
{
    // The function holds a shared pointer to itself so that it can queue itself again until the
    // crop window exists and is visible. It has to be started before the call that opens the
    // window, which blocks.
    auto runOnceShown = std::make_shared<std::function<void()>>();
    *runOnceShown = [runOnceShown, act] {
        CropControls* ui = CropUi(CropWindowKind::Part);
        if (!ui || !ui->window->isVisible()) {
            QTimer::singleShot(0, *runOnceShown);
            return;
        }
        act(*ui);
        // Looked up again because act may have closed the window, as a confirmed cut does outside
        // manual splitting.
        if (CropUi(CropWindowKind::Part)) CropUi(CropWindowKind::Part)->window->close();
        *runOnceShown = nullptr;  // ends the cycle that keeps it alive
    };
    QTimer::singleShot(0, *runOnceShown);
}

void DrawFrame(QWidget* canvas, QPoint from, QPoint to)
{
    // Positions are canvas coordinates. The buttons are set as in a real drag: the left one stays
    // held during the move and is no longer held at the release.
    auto send = [&](QEvent::Type type, QPoint p) {
        QMouseEvent e(type, QPointF(p), canvas->mapToGlobal(QPointF(p)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &e);
    };
    send(QEvent::MouseButtonPress, from);
    send(QEvent::MouseMove, to);
    send(QEvent::MouseButtonRelease, to);
}

TEST_F(SplitWindowTest, CropOfAPartKeepsATwoPixelMargin)
{
    SetPage(CoordinatePage(1600, 2400));
    ASSERT_TRUE(RunSplitWindow(MainUi().四等份, [&](SplitControls& ui) {
        ui.高级选择夹1->setCurrentIndex(2);
        (*PartRecords)[1].angle = 12;
        bool cropped = false;
        OnCropWindow([&](CropControls& crop) {
            DrawFrame(crop.画板1, {100, 60}, {302, 260});
            crop.按钮1->click();
            cropped = true;
        });
        ui.工具条2按钮[0]->trigger();
        ASSERT_TRUE(cropped);
        EXPECT_FLOAT_EQ(CropScale, 0.5f);
        // The release at x 302 counts as 300. At scale 0.5 the frame (100, 60)-(300, 260) covers
        // 400 x 400 picture pixels from (200, 120), and 2 more on each side give 404 x 404 from
        // (198, 118). Part 2 begins at x 800 of the page.
        ASSERT_EQ(Part(2)->size(), QSize(404, 404));
        // The part's picture is drawn at (-198, -118).
        EXPECT_EQ(Part(2)->Image().copy(0, 0, 404, 404), page_.copy(800 + 198, 118, 404, 404));
        EXPECT_EQ(DecodeBmp((*PartRecords)[1].picture), Part(2)->Image());
        // The angle was 12 before the cut; the cropped picture is a new base that starts unturned.
        EXPECT_EQ((*PartRecords)[1].angle, 0.0f);
        ExpectOnlyShown(Part(2));
    }));
}

TEST_F(SplitWindowTest, CropWindowClosedWithoutCuttingLeavesThePart)
{
    ASSERT_TRUE(RunSplitWindow(MainUi().四等份, [&](SplitControls& ui) {
        ui.高级选择夹1->setCurrentIndex(1);
        const QImage before = Part(1)->Image();
        OnCropWindow([](CropControls&) {});
        ui.工具条2按钮[0]->trigger();
        EXPECT_EQ(Part(1)->Image(), before);
    }));
}

TEST_F(SplitWindowTest, ManualCutsAddTabsAndLeaveTheCropWindowOpen)
{
    ASSERT_TRUE(RunSplitWindow(MainUi().手动裁减, [&](SplitControls& ui) {
        bool stayedOpen = false;
        OnCropWindow([&](CropControls& crop) {
            DrawFrame(crop.画板1, {30, 30}, {300, 200});
            // In manual splitting a cut leaves the window and its frame in place, so three clicks
            // give three equal parts, and the newest tab becomes current.
            for (int i = 0; i < 3; ++i) crop.按钮1->click();
            stayedOpen = CropUi(CropWindowKind::Part) != nullptr && crop.window->isVisible();
            EXPECT_EQ(TabCaptions(ui), QStringList({"主图", "图片1", "图片2", "图片3"}));
            EXPECT_EQ(ui.高级选择夹1->currentIndex(), 3);
        });
        ui.工具条2按钮[0]->trigger();
        EXPECT_TRUE(stayedOpen);
        ASSERT_EQ(PartCanvases->size(), 3);
        ASSERT_EQ(PartRecords->size(), 3);
        // The frame (30, 30)-(298, 200) at the scale 600 / 203, with 2 pixels around it.
        for (int k = 1; k <= 3; ++k) {
            SCOPED_TRACE(k);
            // 268 * 203 / 600 is 90.67, cut to 90, and 170 * 203 / 600 is 57.5, cut to 57; the
            // margins add 4 to each. The corner 30 * 203 / 600 is cut to 10, so page pixel (10,
            // 10) lands at (2, 2).
            EXPECT_EQ(Part(k)->size(), QSize(94, 61));
            EXPECT_EQ(Part(k)->Image().pixel(2, 2), page_.pixel(10, 10));
            EXPECT_EQ(DecodeBmp((*PartRecords)[k - 1].picture), Part(k)->Image());
        }
        ExpectOnlyShown(Part(3));
    }));
    // Closed: the crop window's cuts no longer reach the split window.
    ManualSplit = 1;
    // The crop window is opened without a split window here, so its source picture has to be
    // supplied by hand.
    CropSourcePicture = MainUi().画板1->Snapshot();
    OnCropWindow([](CropControls& crop) { crop.按钮1->click(); });
    OpenPartCropWindow();
    EXPECT_TRUE(PartCanvases->isEmpty());
}

}  // namespace

namespace {

TEST_F(SplitWindowTest, TurnTooLargeToHoldLeavesThePartAsItWas)
{
    // A 29000 x 20 part turned by 45 degrees would need more pixels than any picture may have.
    QImage page(29000, 40, QImage::Format_RGB32);
    page.fill(qRgb(90, 120, 150));
    SetPage(page);
    SetDialogResponder([](const DialogCall&) { return DialogAnswer{0, QStringLiteral("45"), true}; });
    ASSERT_TRUE(RunSplitWindow(MainUi().两等份横, [&](SplitControls& ui) {
        ui.高级选择夹1->setCurrentIndex(1);
        const QByteArray before = (*PartRecords)[0].picture;
        ui.工具条2按钮[4]->trigger();
        // The refused turn must not leave 45 degrees in the record, or a later turn would add to
        // an angle the part was not drawn with.
        EXPECT_EQ((*PartRecords)[0].angle, 0.0f);
        EXPECT_EQ((*PartRecords)[0].picture, before);
        EXPECT_EQ(Part(1)->size(), QSize(29000, 20));
        // A quarter of the same part still turns.
        ui.工具条2按钮[2]->trigger();
        // A quarter swaps the sides and keeps the number of pixels, so the size limit does not
        // stop it.
        EXPECT_EQ(Part(1)->size(), QSize(20, 29000));
    }));
}

}  // namespace
