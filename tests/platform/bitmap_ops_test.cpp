/*
 * Tests the picture turns and the row splitter on generated noise, in which a misplaced pixel is
 * easily noticed. Quarter turns must match Qt's transform pixel for pixel, also while earlier
 * results are still held, and a free turn by a multiple of 90 must give the same as a quarter
 * turn. Other angles are compared with a slow bilinear turn in doubles, within a small tolerance.
 * The row splitter is checked by counting the visits to each row.
 */
#include "platform/bitmap_ops.h"

#include <gtest/gtest.h>

#include <QTransform>

#include <cmath>
#include <string>

namespace {

// The fixed seed makes equal sizes give equal pictures, so a test can build the same input again.
QImage Noise(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    unsigned seed = 5;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            img.setPixel(x, y, qRgb((seed >> 8) & 0xFF, (seed >> 16) & 0xFF, (seed >> 24) & 0xFF));
        }
    return img;
}

// Plain bilinear turn in doubles: the reference for the fixed-point one.
QRgb ReferencePixel(const QImage& src, int ow, int oh, double degrees, int x, int y, QRgb fill)
{
    const double r = degrees * M_PI / 180, c = std::cos(r), s = std::sin(r);
    // Works from pixel centres, relative to the middle of the output; the 0.5 is taken off again
    // on the source side.
    const double dx = x + 0.5 - ow / 2.0, dy = y + 0.5 - oh / 2.0;
    // Turns the output position backwards to find its source point, so every output pixel gets a
    // value and no holes appear. For 1 x 1 turned by 45 into 2 x 2, output (0, 0) lands at sx =
    // -0.707, sy = 0: the only pixel weighs 0.293 and the fill 0.707.
    const double sx = c * dx + s * dy + src.width() / 2.0 - 0.5;
    const double sy = -s * dx + c * dy + src.height() / 2.0 - 0.5;
    // floor, not a cast alone: -0.3 must give -1 with a fraction of 0.7, whereas truncation would
    // give 0 and a negative weight.
    const int ix = int(std::floor(sx)), iy = int(std::floor(sy));
    const double fx = sx - ix, fy = sy - iy;
    // Neighbours outside the source count as fill, which blends the picture's edges into the
    // ground.
    auto at = [&](int px, int py) { return src.rect().contains(px, py) ? src.pixel(px, py) : fill; };
    double out[3] = {};
    const QRgb p[4] = {at(ix, iy), at(ix + 1, iy), at(ix, iy + 1), at(ix + 1, iy + 1)};
    // The weights add up to 1, so the sums stay within 0 to 255.
    const double w[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
    for (int i = 0; i < 4; ++i) {
        out[0] += w[i] * qRed(p[i]);
        out[1] += w[i] * qGreen(p[i]);
        out[2] += w[i] * qBlue(p[i]);
    }
    return qRgb(int(std::lround(out[0])), int(std::lround(out[1])), int(std::lround(out[2])));
}

}  // namespace

TEST(BitmapOpsTest, QuarterTurnsGoClockwise)
{
    const QImage img = Noise(5, 3);
    const QImage q1 = RotateQuarterTurns(img, 1);
    ASSERT_EQ(q1.size(), QSize(3, 5));
    // Source (x, y) goes to (2 - y, x), where 2 is the height 3 less 1: the top left pixel ends up
    // at the top right.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(q1.pixel(2 - y, x), img.pixel(x, y));
    EXPECT_EQ(RotateQuarterTurns(img, -1), RotateQuarterTurns(img, 3));
    EXPECT_EQ(RotateQuarterTurns(RotateQuarterTurns(img, 3), 1), img);
    EXPECT_EQ(RotateQuarterTurns(img, 2), img.mirrored(true, true));
    EXPECT_EQ(RotateQuarterTurns(img, 4), img);
}

// Sizes around the 4 x 4 tiles and 16-row blocks of the quarter turn, and thin strips.
struct QuarterCase {
    int w, h, quarters;
};

class QuarterTurnSizes : public ::testing::TestWithParam<QuarterCase> {};

TEST_P(QuarterTurnSizes, MatchQtsTransform)
{
    const QuarterCase c = GetParam();
    const QImage img = Noise(c.w, c.h);
    const QImage expected = img.transformed(QTransform().rotate(90 * c.quarters));
    const QImage turned = RotateQuarterTurns(img, c.quarters);
    ASSERT_EQ(turned.size(), expected.size());
    for (int y = 0; y < turned.height(); ++y)
        for (int x = 0; x < turned.width(); ++x)
            ASSERT_EQ(turned.pixel(x, y), expected.pixel(x, y)) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(BitmapOpsTest, QuarterTurnSizes,
                         ::testing::Values(QuarterCase{1, 1, 1}, QuarterCase{1, 70, 1}, QuarterCase{70, 1, 3},
                                           QuarterCase{37, 70, 1}, QuarterCase{37, 70, 3}, QuarterCase{64, 64, 1},
                                           QuarterCase{301, 203, 1}, QuarterCase{301, 203, 3},
                                           QuarterCase{301, 203, 2}, QuarterCase{1030, 17, 1}),
                         [](const auto& info) {
                             // Gives names such as 37x70_270; size and angle together keep them
                             // unique.
                             return std::to_string(info.param.w) + "x" + std::to_string(info.param.h) + "_" +
                                    std::to_string(info.param.quarters * 90);
                         });

TEST(BitmapOpsTest, TurnsOfLargePicturesInTurnKeepTheirOwnPixels)
{
    // Large enough for the buffers kept between turns.
    const QImage a = Noise(1500, 1400), b = a.mirrored(true, false);
    // Held throughout the test: a later turn must not write into a buffer that a living picture
    // still uses.
    const QImage keptA = RotateQuarterTurns(a, 1);
    QImage turnedB = RotateQuarterTurns(b, 1);
    EXPECT_EQ(keptA, a.transformed(QTransform().rotate(90)));
    turnedB = QImage();  // its buffer goes back for reuse
    const QImage again = RotateImage(b, 90, qRgb(255, 255, 255));
    EXPECT_EQ(again, b.transformed(QTransform().rotate(90)));
    EXPECT_EQ(keptA, a.transformed(QTransform().rotate(90)));
    // The first result is still alive while the second is made, so they need separate buffers, and
    // equal pixels show that nothing from a buffer's earlier use remains.
    const QImage tilted = RotateImage(a, 12.5, qRgb(255, 255, 255)), tiltedAgain = RotateImage(a, 12.5, qRgb(255, 255, 255));
    EXPECT_EQ(tilted, tiltedAgain);
}

TEST(BitmapOpsTest, MultiplesOfNinetyAreExact)
{
    const QImage img = Noise(7, 4);
    const QRgb fill = qRgb(255, 255, 255);
    EXPECT_EQ(RotateImage(img, 90, fill), RotateQuarterTurns(img, 1));
    EXPECT_EQ(RotateImage(img, -90, fill), RotateQuarterTurns(img, 3));
    EXPECT_EQ(RotateImage(img, 180, fill), RotateQuarterTurns(img, 2));
    // 450 is 360 + 90, so whole turns have to be dropped first.
    EXPECT_EQ(RotateImage(img, 450, fill), RotateQuarterTurns(img, 1));
    EXPECT_EQ(RotateImage(img, 0, fill), img);
    EXPECT_TRUE(RotateImage(QImage(), 30, fill).isNull());
}

TEST(BitmapOpsTest, AnyAngleMatchesPlainBilinear)
{
    // ow and oh are the bounding box rounded up: 37 x 23 at 7.5 degrees is 39.7 x 27.6, hence 40 x
    // 28.
    struct Case { int w, h; double degrees; int ow, oh; };
    const Case cases[] = {{37, 23, 7.5, 40, 28}, {37, 23, -33, 44, 40}, {20, 31, 135.2, 37, 37}, {1, 1, 45, 2, 2},
                          {64, 2, 1, 65, 4}};
    const QRgb fill = qRgb(255, 255, 255);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        const QImage src = Noise(c.w, c.h);
        const QImage out = RotateImage(src, c.degrees, fill);
        ASSERT_EQ(out.size(), QSize(c.ow, c.oh));
        int worst = 0;
        for (int y = 0; y < c.oh; ++y)
            for (int x = 0; x < c.ow; ++x) {
                const QRgb a = out.pixel(x, y), b = ReferencePixel(src, c.ow, c.oh, c.degrees, x, y, fill);
                // Keeps the largest difference in any channel, so one bad pixel cannot hide in an
                // average.
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
                EXPECT_EQ(qAlpha(a), 255);
            }
        // Allows a few levels out of 255 for fixed-point rounding; a wrong neighbour in noise
        // would differ by far more.
        EXPECT_LE(worst, 4);
    }
    // Corners of a turned picture are the fill colour.
    const QImage out = RotateImage(Noise(50, 30), 20, qRgb(1, 2, 3));
    // A tilted picture does not reach the corners of its bounding box, and the unusual fill cannot
    // be mistaken for a default white or black.
    EXPECT_EQ(out.pixel(0, 0), qRgb(1, 2, 3));
    EXPECT_EQ(out.pixel(out.width() - 1, out.height() - 1), qRgb(1, 2, 3));
}

TEST(BitmapOpsTest, ParallelRowsCoversEveryRowOnce)
{
    // Covers no rows, a single row, and 4099, which is odd and so cannot be shared out evenly
    // among an even number of workers.
    for (const int rows : {0, 1, 31, 1000, 4099}) {
        // Atomic because blocks may run at the same time, and a plain counter could lose a double
        // visit.
        std::vector<std::atomic<int>> seen(static_cast<size_t>(rows));
        ParallelRows(rows, [&](int first, int end) {
            // end is exclusive; treating it as the last row would count the borders between blocks
            // twice.
            for (int r = first; r < end; ++r) ++seen[size_t(r)];
        });
        // Read without further waiting, so ParallelRows must not return before all its blocks are
        // done. 0 means a skipped row, 2 a repeated one.
        for (int r = 0; r < rows; ++r) ASSERT_EQ(seen[size_t(r)].load(), 1) << rows << " " << r;
    }
}
