/*
 * Checks the crop frame's arithmetic with plain numbers and no window. A frame is four thin line
 * rectangles; tests start from the design frame or a drawn one, change it by drawing or dragging,
 * and compare the lines, the corners read back from them or the handles placed around them. The
 * later cases turn corners into a cut at a given scale and limit them to a canvas.
 */
#include "picture/crop_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
// The frame drawn from (100, 50) to (300, 200).
CropFrame DrawnFrame()
{
    // The right line lands at x 298, 2 inside the drawn end, so the frame's corners are (100, 50)
    // and (298, 200).
    CropFrame f = DesignCropFrame();
    DrawCropFrameFromAnchor(f, {100, 50}, {300, 200});
    return f;
}

// Each rectangle is left, top, width, height: the first two lines are 1 high, the last two 1 wide.
struct Lines {
    CropRect 上, 下, 左, 右;
};

void ExpectLines(const CropFrame& f, const Lines& l)
{
    EXPECT_EQ(f.上, l.上);
    EXPECT_EQ(f.下, l.下);
    EXPECT_EQ(f.左, l.左);
    EXPECT_EQ(f.右, l.右);
}
}  // namespace

TEST(CropFrameTest, DesignFrameIsWhatCropHandsBackWithoutADrawnFrame)
{
    Point tl, br;
    CropFrameCorners(DesignCropFrame(), &tl, &br);
    EXPECT_EQ(tl, (Point{8, 8}));
    EXPECT_EQ(br, (Point{141, 389}));
}

TEST(CropFrameTest, DrawnFrameIsTheSameInBothDirections)
{
    // The same two points with anchor and mouse swapped; the expected lines depend on the
    // rectangle they span, not on the direction.
    for (auto [anchor, mouse] : {std::pair<Point, Point>{{300, 200}, {100, 50}}, {{100, 50}, {300, 200}}}) {
        CropFrame f = DesignCropFrame();
        DrawCropFrameFromAnchor(f, anchor, mouse);
        // The horizontal lines run the full 300 - 100 = 200, but the right line stands at 300 - 2
        // = 298, and that is the x the corner reports.
        ExpectLines(f, {{100, 50, 200, 1}, {100, 200, 200, 1}, {100, 50, 1, 150}, {298, 50, 1, 150}});
        Point tl, br;
        CropFrameCorners(f, &tl, &br);
        EXPECT_EQ(tl, (Point{100, 50}));
        EXPECT_EQ(br, (Point{298, 200}));
    }
}

TEST(CropFrameTest, MouseLevelWithOrOnTheAnchorCountsAsAboveAndLeft)
{
    struct Case {
        Point mouse;
        Lines lines;
    } cases[] = {
        // On the anchor's vertical: left of it, no width.
        {{100, 80}, {{100, 50, 0, 1}, {100, 80, 0, 1}, {100, 50, 1, 30}, {98, 50, 1, 30}}},
        // Level with the anchor: above it, no height.
        {{150, 50}, {{100, 50, 50, 1}, {100, 50, 50, 1}, {100, 50, 1, 0}, {148, 50, 1, 0}}},
        // Above and left.
        {{60, 40}, {{60, 40, 40, 1}, {60, 50, 40, 1}, {60, 40, 1, 10}, {98, 40, 1, 10}}},
        // On the anchor itself.
        {{100, 50}, {{100, 50, 0, 1}, {100, 50, 0, 1}, {100, 50, 1, 0}, {98, 50, 1, 0}}},
    };
    for (const Case& c : cases) {
        CropFrame f = DesignCropFrame();
        DrawCropFrameFromAnchor(f, {100, 50}, c.mouse);
        // With no width the right line falls at 100 - 2 = 98, left of the left line at 100. The
        // lines are expected to stay that way; only the corners are corrected, as the next test
        // shows.
        ExpectLines(f, c.lines);
    }
}

TEST(CropFrameTest, ZeroSizedFramesStillHandBackAPositiveRectangle)
{
    // The right line is at 98 here, so the raw corners would give a negative width. The lower
    // right corner is expected one pixel beyond the upper left in both directions.
    CropFrame f = DesignCropFrame();
    DrawCropFrameFromAnchor(f, {100, 50}, {100, 50});
    Point tl, br;
    CropFrameCorners(f, &tl, &br);
    EXPECT_EQ(tl, (Point{100, 50}));
    EXPECT_EQ(br, (Point{101, 51}));
}

TEST(CropFrameTest, EveryHandleDragLaysTheLinesByItsRule)
{
    // With the mouse left of the fixed corner, the right line stays on that corner and the
    // horizontals reach 2 past it: bottom right dragged to x 40 gives a right line at 100 and a
    // width of 100 - 40 + 2 = 62. With the mouse to the right, the right line is at mouse - 2: top
    // left dragged to x 400 gives 398 and a width of 400 - 298 = 102.
    struct Case {
        int code;
        // For edge drags, 999 sits on the axis that the edge must ignore.
        Point mouse;
        Lines lines;
    } cases[] = {
        // Corners: the fixed corner is the opposite one; the right edge stays 2 inside the end.
        {kHandleTopLeft, {80, 30}, {{80, 30, 220, 1}, {80, 200, 220, 1}, {80, 30, 1, 170}, {298, 30, 1, 170}}},
        {kHandleTopRight, {350, 20}, {{100, 20, 250, 1}, {100, 200, 250, 1}, {100, 20, 1, 180}, {348, 20, 1, 180}}},
        {kHandleBottomLeft, {90, 260}, {{90, 50, 210, 1}, {90, 260, 210, 1}, {90, 50, 1, 210}, {298, 50, 1, 210}}},
        {kHandleBottomRight, {320, 240}, {{100, 50, 220, 1}, {100, 240, 220, 1}, {100, 50, 1, 190}, {318, 50, 1, 190}}},
        // A corner dragged past the fixed corner flips the frame over it.
        {kHandleTopLeft, {400, 250}, {{298, 200, 102, 1}, {298, 250, 102, 1}, {298, 200, 1, 50}, {398, 200, 1, 50}}},
        {kHandleBottomRight, {40, 20}, {{40, 20, 62, 1}, {40, 50, 62, 1}, {40, 20, 1, 30}, {100, 20, 1, 30}}},
        // Edges move alone.
        {kHandleTopMiddle, {999, 30}, {{100, 30, 200, 1}, {100, 200, 200, 1}, {100, 30, 1, 170}, {298, 30, 1, 170}}},
        {kHandleBottomMiddle, {999, 260}, {{100, 50, 200, 1}, {100, 260, 200, 1}, {100, 50, 1, 210}, {298, 50, 1, 210}}},
        {kHandleLeftMiddle, {60, 999}, {{60, 50, 240, 1}, {60, 200, 240, 1}, {60, 50, 1, 150}, {298, 50, 1, 150}}},
        {kHandleRightMiddle, {250, 999}, {{100, 50, 152, 1}, {100, 200, 152, 1}, {100, 50, 1, 150}, {250, 50, 1, 150}}},
        // An edge dragged past the opposite edge stops one pixel short of it.
        {kHandleTopMiddle, {0, 300}, {{100, 199, 200, 1}, {100, 200, 200, 1}, {100, 199, 1, 1}, {298, 199, 1, 1}}},
        {kHandleBottomMiddle, {0, 10}, {{100, 50, 200, 1}, {100, 51, 200, 1}, {100, 50, 1, 1}, {298, 50, 1, 1}}},
        {kHandleLeftMiddle, {400, 0}, {{297, 50, 3, 1}, {297, 200, 3, 1}, {297, 50, 1, 150}, {298, 50, 1, 150}}},
        {kHandleRightMiddle, {0, 0}, {{100, 50, 3, 1}, {100, 200, 3, 1}, {100, 50, 1, 150}, {101, 50, 1, 150}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // A drag changes the frame in place, so each case needs a new one.
        CropFrame f = DrawnFrame();
        DragCropHandle(f, c.code, c.mouse);
        ExpectLines(f, c.lines);
        Point tl, br;
        CropFrameCorners(f, &tl, &br);
        // Strictly less, so flipped and stopped frames too must leave at least one pixel to crop.
        EXPECT_LT(tl.x, br.x);
        EXPECT_LT(tl.y, br.y);
    }
}

TEST(CropFrameTest, UnknownHandleCodeChangesNothing)
{
    CropFrame f = DrawnFrame();
    DragCropHandle(f, 0, {1, 1});
    DragCropHandle(f, 9, {1, 1});
    // Comparing with a newly drawn frame catches a change to any of the lines.
    EXPECT_EQ(f, DrawnFrame());
}

TEST(CropFrameTest, HandlesSitOutsideTheCornersAndCentredOnTheEdges)
{
    // The array is indexed by handle code minus one. The numbers fit a handle 5 pixels wide: 100 -
    // 5 = 95 outside the corner, 100 + 100 - 2.5 = 197.5 truncated to 197 at the middle, and 298 +
    // 1 = 299 past the right line.
    const auto h = PlaceCropHandles(DrawnFrame());
    EXPECT_EQ(h[kHandleTopLeft - 1], (Point{95, 45}));
    EXPECT_EQ(h[kHandleTopMiddle - 1], (Point{197, 45}));
    EXPECT_EQ(h[kHandleTopRight - 1], (Point{299, 45}));
    EXPECT_EQ(h[kHandleLeftMiddle - 1], (Point{95, 122}));
    EXPECT_EQ(h[kHandleRightMiddle - 1], (Point{299, 122}));
    EXPECT_EQ(h[kHandleBottomLeft - 1], (Point{95, 201}));
    EXPECT_EQ(h[kHandleBottomMiddle - 1], (Point{197, 201}));
    EXPECT_EQ(h[kHandleBottomRight - 1], (Point{299, 201}));
}

TEST(CropFrameTest, HandlesAroundLinesOfLengthZero)
{
    // A press without a move leaves the design lines in place with no length.
    CropFrame f = DesignCropFrame();
    // Only the lengths go to zero; the positions stay those of the design.
    f.上.width = f.下.width = 0;
    f.左.height = f.右.height = 0;
    const auto h = PlaceCropHandles(f);
    EXPECT_EQ(h[kHandleTopLeft - 1], (Point{20, 3}));
    EXPECT_EQ(h[kHandleLeftMiddle - 1], (Point{20, 5}));  // 8 - 2.5 truncated
    // With no height the bottom handles belong at y 9, just below the frame's top at 8, not near
    // its design bottom at 389.
    EXPECT_EQ(h[kHandleBottomLeft - 1], (Point{20, 9}));
    EXPECT_EQ(h[kHandleTopMiddle - 1], (Point{22, 3}));
    EXPECT_EQ(h[kHandleTopRight - 1], (Point{142, 3}));
    EXPECT_EQ(h[kHandleBottomRight - 1], (Point{142, 9}));
}

TEST(CropFrameTest, MousePositionsAreHeldInsideTheCanvas)
{
    // The last position inside is size - 1, so 700 becomes 599 on a canvas 600 high.
    EXPECT_EQ(ClampIntoCanvas({-5, 700}, 1200, 600), (Point{0, 599}));
    EXPECT_EQ(ClampIntoCanvas({1300, -1}, 1200, 600), (Point{1199, 0}));
    EXPECT_EQ(ClampIntoCanvas({40, 50}, 1200, 600), (Point{40, 50}));
    // An empty canvas has no last pixel; the result must be 0, not -1.
    EXPECT_EQ(ClampIntoCanvas({40, 50}, 0, 0), (Point{0, 0}));
}

TEST(CropCutTest, CutTable)
{
    // The expected cuts fit size / scale + 4 and 2 - corner / scale, with quotients truncated. At
    // 0.5, a width of 100 gives 200 + 4 = 204 and a left of 20 gives 2 - 40 = -38. At 0.6, 300 /
    // 0.6 falls just under 500, so 499 + 4 = 503.
    struct Case {
        float scale;
        Point tl, br;
        CropCut cut;
    } cases[] = {
        {0.5f, {20, 10}, {120, 60}, {204, 104, -38, -18}},
        // 0.6 as a 32-bit float lies just above 0.6, so the quotients fall just short.
        {600.0f / 1000.0f, {120, 60}, {420, 360}, {503, 503, -197, -97}},
        {1.0f, {0, 0}, {10, 10}, {14, 14, 2, 2}},
        {2.0f, {10, 10}, {11, 11}, {4, 4, -3, -3}},
    };
    for (const Case& c : cases) {
        CropCut cut;
        ASSERT_TRUE(ComputeCropCut(c.scale, c.tl, c.br, &cut));
        EXPECT_EQ(cut, c.cut);
    }
}

TEST(CropCutTest, UnusableScaleGivesNoCut)
{
    CropCut cut;
    // NaN fails every ordered comparison, so a plain test for zero or less would let it through.
    for (float s : {0.0f, -600.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        EXPECT_FALSE(ComputeCropCut(s, {0, 0}, {10, 10}, &cut));
}

TEST(CropFrameTest, CornersAreLimitedToTheCanvas)
{
    // The lower right corner is held to size - 1 and the upper left to one less: on a width of 60,
    // x 141 becomes 59 and x 80 becomes 58. A single column has no room for two positions, so both
    // become 0.
    const struct {
        const char* name;
        Point tl, br;
        int w, h;
        Point expectTl, expectBr;
    } cases[] = {
        {"inside stays", {8, 8}, {141, 389}, 900, 600, {8, 8}, {141, 389}},
        {"narrow canvas", {8, 8}, {141, 389}, 60, 600, {8, 8}, {59, 389}},
        {"left beyond the canvas too", {80, 8}, {141, 389}, 60, 600, {58, 8}, {59, 389}},
        {"one column", {8, 8}, {141, 389}, 1, 600, {0, 8}, {0, 389}},
        {"negative corners", {-5, -9}, {-1, -2}, 100, 100, {0, 0}, {1, 1}},
        {"below the canvas", {10, 700}, {20, 800}, 100, 600, {10, 598}, {20, 599}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The limits are applied through the pointers, so copies keep the table's input intact.
        Point tl = c.tl, br = c.br;
        LimitCropCornersToCanvas(&tl, &br, c.w, c.h);
        EXPECT_EQ(tl, c.expectTl);
        EXPECT_EQ(br, c.expectBr);
    }
}
