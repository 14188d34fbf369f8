#pragma once
// Rasterising of the image library's rectangles and circles as horizontal runs of pixels,
// clipped to the image before any work is done: the cost depends on the image, never on how
// far outside it the shape reaches.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace drawspans {

using i64 = std::int64_t;

// Hands fill(row, first, last) the part of [first, last] that lies in a row of cols pixels.
template <typename Fill>
void ClippedRun(i64 row, i64 first, i64 last, int cols, Fill& fill)
{
    first = std::max<i64>(first, 0);
    last = std::min<i64>(last, i64{cols} - 1);
    if (first <= last) fill(static_cast<int>(row), static_cast<int>(first), static_cast<int>(last));
}

// A thickness below 0 fills. Otherwise a line of thickness t centred on coordinate c covers
// c - (t - 1) / 2 to c + t / 2.
inline i64 LowSide(int thickness) { return (i64{thickness} - 1) / 2; }
inline i64 HighSide(int thickness) { return i64{thickness} / 2; }

// The rectangle between two corners, both included.
template <typename Fill>
void ForEachRectangleRun(int cols, int rows, int x1, int y1, int x2, int y2, int thickness, Fill fill)
{
    if (cols <= 0 || rows <= 0) return;
    const i64 left = std::min(x1, x2), right = std::max(x1, x2);
    const i64 top = std::min(y1, y2), bottom = std::max(y1, y2);
    const bool filled = thickness < 0;
    const i64 lo = filled ? 0 : LowSide(thickness), hi = filled ? 0 : HighSide(thickness);
    // Outer edge, and the hole inside the border (empty when filled or when the bands meet).
    const i64 outerTop = top - lo, outerBottom = bottom + hi;
    const i64 holeLeft = left + hi + 1, holeRight = right - lo - 1;
    const i64 holeTop = top + hi + 1, holeBottom = bottom - lo - 1;
    const bool hole = !filled && holeLeft <= holeRight && holeTop <= holeBottom;
    const i64 firstRow = std::max<i64>(outerTop, 0), lastRow = std::min<i64>(outerBottom, i64{rows} - 1);
    for (i64 y = firstRow; y <= lastRow; ++y) {
        if (hole && y >= holeTop && y <= holeBottom) {
            ClippedRun(y, left - lo, holeLeft - 1, cols, fill);
            ClippedRun(y, holeRight + 1, right + hi, cols, fill);
        } else {
            ClippedRun(y, left - lo, right + hi, cols, fill);
        }
    }
}

// The pixels whose distance from the centre lies within half the thickness of the radius, or,
// filled, is at most the radius and a half.
template <typename Fill>
void ForEachCircleRun(int cols, int rows, int cx, int cy, int radius, int thickness, Fill fill)
{
    if (cols <= 0 || rows <= 0 || radius < 0) return;
    const bool filled = thickness < 0;
    const long double outer = filled ? radius + 0.5L : radius + thickness / 2.0L;
    const long double inner = filled ? 0.0L : radius - thickness / 2.0L;
    const i64 reach = static_cast<i64>(std::floor(outer));
    const i64 firstRow = std::max<i64>(i64{cy} - reach, 0), lastRow = std::min<i64>(i64{cy} + reach, i64{rows} - 1);
    for (i64 y = firstRow; y <= lastRow; ++y) {
        const long double dy = static_cast<long double>(y - cy);
        const long double outerSq = outer * outer - dy * dy;
        if (outerSq < 0) continue;
        const i64 a = static_cast<i64>(std::floor(std::sqrt(outerSq)));  // |dx| <= a is inside the outer edge
        i64 b = -1;                                                        // |dx| <= b is in the hole
        const long double innerSq = inner * inner - dy * dy;
        if (inner > 0 && innerSq > 0) b = static_cast<i64>(std::ceil(std::sqrt(innerSq))) - 1;
        if (b < 0) {
            ClippedRun(y, cx - a, cx + a, cols, fill);
        } else {
            ClippedRun(y, cx - a, cx - b - 1, cols, fill);
            ClippedRun(y, cx + b + 1, cx + a, cols, fill);
        }
    }
}

}  // namespace drawspans
