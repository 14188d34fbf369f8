/*
 * Works out the geometry of the crop frame from plain values and keeps no state between calls. A
 * new frame or a dragged corner is settled from two points and laid by LayFrame, while a middle
 * handle changes just the fields that its edge touches. The resulting frame is read back as handle
 * places or as two corners. Those corners, limited to the canvas, become a cut in picture pixels
 * when divided by the display scale.
 */
#include "picture/crop_frame.h"

#include <algorithm>
#include <cmath>

namespace {
// Coordinates are whole numbers, so a difference passes this test from 1 upward and 0 does not.
constexpr double kTolerance = 0.0000001;

// Drops the fraction toward zero: 2.5 gives 2 and -2.5 gives -2. The value must fit an int, as the
// conversion is undefined otherwise.
int Trunc(double v)
{
    return static_cast<int>(v);
}

// Writes the lines of a frame from its left L, top T and bottom B, the width of the
// horizontal lines and the left of 右, in the order the window writes them.
void LayFrame(CropFrame& f, int left, int top, int bottom, int lineWidth, int rightLine)
{
    // Only places and lengths are written; the thickness of each line stays as it was in the frame
    // passed in.
    f.上.left = left;
    f.上.top = top;
    f.上.width = lineWidth;
    f.下.left = left;
    f.下.top = bottom;
    f.下.width = f.上.width;
    f.左.left = left;
    f.左.top = top;
    f.左.height = Trunc(static_cast<double>(bottom) - top);
    f.右.left = rightLine;
    f.右.top = top;
    f.右.height = f.左.height;
}
}  // namespace

CropFrame DesignCropFrame()
{
    CropFrame f;
    f.上 = {25, 8, 100, 1};
    f.下 = {16, 389, 100, 1};
    f.左 = {8, 8, 1, 376};
    f.右 = {141, 24, 1, 376};
    return f;
}

// On a canvas 600 wide, x = 700 becomes 599. The inner max keeps the upper bound at 0 for an empty
// canvas, since std::clamp is undefined when the bounds are reversed.
Point ClampIntoCanvas(Point mouse, int canvasWidth, int canvasHeight)
{
    return {std::clamp(mouse.x, 0, std::max(0, canvasWidth - 1)),
            std::clamp(mouse.y, 0, std::max(0, canvasHeight - 1))};
}

void DrawCropFrameFromAnchor(CropFrame& f, Point anchor, Point mouse)
{
    const bool right = mouse.x - anchor.x > kTolerance;
    const bool below = mouse.y - anchor.y > kTolerance;
    const int l = right ? anchor.x : mouse.x, r = right ? mouse.x : anchor.x;
    const int t = below ? anchor.y : mouse.y, b = below ? mouse.y : anchor.y;
    LayFrame(f, l, t, b, Trunc(static_cast<double>(r) - l), Trunc(r - 2.0));
}

void DrawCropFrameFromCorners(CropFrame& f, Point mouse, Point fixed)
{
    int left, lineWidth, rightLine;
    if (mouse.x - fixed.x > kTolerance) {
        left = fixed.x;
        lineWidth = Trunc(static_cast<double>(mouse.x) - fixed.x);
        rightLine = Trunc(mouse.x - 2.0);
    } else {
        // Here fixed.x is the left of 右, already 2 pixels inside the right end, so the width adds
        // them back: mouse 40 and fixed 100 give a width of 62 with 右 still at 100.
        left = mouse.x;
        lineWidth = Trunc(static_cast<double>(fixed.x) - mouse.x + 2);
        rightLine = fixed.x;
    }
    const bool below = mouse.y - fixed.y > kTolerance;
    LayFrame(f, left, below ? fixed.y : mouse.y, below ? mouse.y : fixed.y, lineWidth, rightLine);
}

void DragCropHandle(CropFrame& f, int code, Point mouse)
{
    switch (code) {
    case kHandleTopLeft:
        DrawCropFrameFromCorners(f, mouse, {f.右.left, f.下.top});
        break;
    case kHandleTopRight:
        DrawCropFrameFromCorners(f, mouse, {f.左.left, f.下.top});
        break;
    case kHandleBottomLeft:
        DrawCropFrameFromCorners(f, mouse, {f.右.left, f.上.top});
        break;
    case kHandleBottomRight:
        DrawCropFrameFromCorners(f, mouse, {f.左.left, f.上.top});
        break;
    case kHandleTopMiddle: {
        // With 下 at 200, a mouse at 250 gives y = 199 and a height of 1. The side lines start at
        // the top edge, so they move with it.
        const int y = std::min(mouse.y, f.下.top - 1);
        f.上.top = y;
        f.左.top = y;
        f.左.height = Trunc(static_cast<double>(f.下.top) - y);
        f.右.top = y;
        f.右.height = f.左.height;
        break;
    }
    case kHandleBottomMiddle: {
        const int y = std::max(mouse.y, f.上.top + 1);
        f.下.top = y;
        f.左.height = Trunc(static_cast<double>(y) - f.上.top);
        f.右.height = f.左.height;
        break;
    }
    case kHandleLeftMiddle: {
        const int x = std::min(mouse.x, f.右.left - 1);
        f.左.left = x;
        f.上.left = x;
        f.上.width = Trunc(static_cast<double>(f.右.left) - x + 2);
        f.下.width = f.上.width;
        f.下.left = x;
        break;
    }
    case kHandleRightMiddle: {
        const int x = std::max(mouse.x, f.左.left + 1);
        f.右.left = x;
        f.上.width = Trunc(static_cast<double>(x) - f.左.left + 2);
        f.下.width = f.上.width;
        break;
    }
    default:
        break;
    }
}

std::array<Point, 8> PlaceCropHandles(const CropFrame& f)
{
    std::array<Point, 8> h{};
    // Maps codes 1 to 8 onto slots 0 to 7. Later places reuse coordinates of earlier ones, so the
    // order of the assignments matters.
    auto at = [&h](int code) -> Point& { return h[code - 1]; };
    at(kHandleTopLeft) = {Trunc(f.上.left - 5.0), Trunc(f.上.top - 5.0)};
    // Centres a handle on the line: top 8 and height 376 give 8 + 185.5, cut to 193.
    at(kHandleLeftMiddle) = {at(kHandleTopLeft).x, Trunc(f.左.top + (f.左.height - 5.0) / 2)};
    at(kHandleBottomLeft) = {at(kHandleTopLeft).x, Trunc(static_cast<double>(f.左.top) + f.左.height + 1)};
    at(kHandleTopMiddle) = {Trunc(f.上.left + (f.上.width - 5.0) / 2), at(kHandleTopLeft).y};
    at(kHandleBottomMiddle) = {at(kHandleTopMiddle).x, at(kHandleBottomLeft).y};
    at(kHandleTopRight) = {Trunc(f.右.left + 1.0), at(kHandleTopLeft).y};
    at(kHandleRightMiddle) = {at(kHandleTopRight).x, at(kHandleLeftMiddle).y};
    at(kHandleBottomRight) = {at(kHandleTopRight).x, at(kHandleBottomLeft).y};
    return h;
}

void CropFrameCorners(const CropFrame& f, Point* topLeft, Point* bottomRight)
{
    *topLeft = {f.左.left, f.上.top};
    *bottomRight = {std::max(f.右.left, f.左.left + 1), std::max(f.下.top, f.上.top + 1)};
}

void LimitCropCornersToCanvas(Point* tl, Point* br, int canvasWidth, int canvasHeight)
{
    // The low corner stops one short of the last pixel to leave room for the high one: size 100
    // turns 120 and 150 into 98 and 99. With size 1 both become 0.
    auto limit = [](int& low, int& high, int size) {
        const int last = std::max(0, size - 1);
        low = std::clamp(low, 0, std::max(0, last - 1));
        high = std::clamp(high, std::min(low + 1, last), last);
    };
    limit(tl->x, br->x, canvasWidth);
    limit(tl->y, br->y, canvasHeight);
}

bool ComputeCropCut(float scale, Point tl, Point br, CropCut* cut)
{
    const double s = scale;  // the 32-bit scale, divided in double precision
    // Written as a negation so that NaN, which fails every ordered comparison, is refused as well.
    if (!(s > 0) || !std::isfinite(s)) return false;
    // A tiny scale can push a quotient past the int range, so it is clamped before Trunc.
    auto clampInt = [](double v) { return Trunc(std::clamp(v, -2147483647.0, 2147483647.0)); };
    // With scale 0.5 and x from 50 to 150 the width is 200 + 4 and the offset is 2 - 100 = -98,
    // which puts picture column 100 at column 2 of the result.
    cut->width = clampInt((static_cast<double>(br.x) - tl.x) / s + 4);
    cut->height = clampInt((static_cast<double>(br.y) - tl.y) / s + 4);
    cut->x = clampInt(2 - tl.x / s);
    cut->y = clampInt(2 - tl.y / s);
    return true;
}
