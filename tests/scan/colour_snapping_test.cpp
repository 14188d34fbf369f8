/*
 * Checks how pixels close to a reference colour are replaced by it, from the comparison of two
 * colours up to a whole encoded picture passed through the scan window. IsSimilarColour and the
 * QImage form of SnapSimilarColours take their limit from the global ColourTolerance, which tests
 * set before the call and put back to 0. SnapImageColours gets its limit as an argument and
 * changes the image in place. The last tests use the window fixture to check the busy panel and
 * that the pass does not let other events in.
 */
#include "scan/colour_snapping.h"
#include "scan_window_fixture.h"

#include <QTimer>

#include <algorithm>
#include <array>
#include <vector>

namespace {

struct SimilarCase {
    int a, b, tolerance, expected;
    const char* why;
};

// Two colours are similar when the sum d of their three channel differences is above 0 and at most
// the tolerance. For 0x0005FA against 0x0000FF that is 5 + 5 + 0 = 10, within 20; for 0xFA0500 it
// is 255 + 5 + 250 = 510.
TEST(ColourSimilarity, FollowsTheToleranceOnTheSumOfChannelDistances)
{
    const std::vector<SimilarCase> cases = {
        {0xFAFAFA, 0xFFFFFF, 20, 1, "d = 15"},
        {0xF5F5F5, 0xFFFFFF, 20, 0, "d = 30"},
        {0xFFFFFF, 0xFFFFFF, 20, 0, "identical colours are not similar"},
        {0x01FFFFFF, 0x00FFFFFF, 765, 0, "the highest byte plays no part"},
        {0xF9FFFF, 0xFFFFFF, 6, 1, "d equal to the tolerance"},
        {0xF9FFFF, 0xFFFFFF, 5, 0, "d one above the tolerance"},
        {0x000000, 0xFFFFFF, 765, 1, "the largest distance"},
        {0xFAFAFA, 0xFFFFFF, 0, 0, "tolerance 0 snaps nothing"},
        {0xFAFAFA, 0xFFFFFF, -5, 0, "negative tolerance snaps nothing"},
        // Red is the lowest byte: (R 250, G 5, B 0) is near red, (R 0, G 5, B 250) is blue.
        {0x0005FA, 0x0000FF, 20, 1, "near red"},
        {0xFA0500, 0x0000FF, 20, 0, "blue is not red"},
    };
    for (const SimilarCase& c : cases) {
        ColourTolerance = c.tolerance;
        EXPECT_EQ(IsSimilarColour(c.a, c.b), c.expected) << c.why;
    }
    // The global outlives this test, so it is put back for the ones that follow.
    ColourTolerance = 0;
}

TEST(ColourSnapping, PercentageRoundsTheColumnFraction)
{
    // Halves round up: 1 of 200 is 0.5 and gives 1, while 1 of 201 is just below and gives 0.
    const std::vector<std::array<int, 3>> cases = {
        {1, 3, 33}, {2, 3, 67}, {3, 3, 100}, {1, 1, 100}, {1, 200, 1}, {1, 201, 0}, {2480, 2480, 100}};
    for (const auto& [column, width, percent] : cases)
        EXPECT_EQ(SnapPercent(column, width), percent) << column << "/" << width;
}

TEST(ColourSnapping, SnapsOnlyNearPixelsOfAnRgbImageToARedReference)
{
    QImage img(3, 2, QImage::Format_RGB32);
    img.setPixel(0, 0, qRgb(250, 5, 0));    // near red: snapped
    img.setPixel(1, 0, qRgb(0, 5, 250));    // blue: kept
    img.setPixel(2, 0, qRgb(255, 0, 0));    // red itself
    img.setPixel(0, 1, qRgb(240, 0, 0));    // d = 15 with tolerance 10: kept
    img.setPixel(1, 1, qRgb(255, 10, 0));   // d = 10: snapped
    img.setPixel(2, 1, qRgb(10, 10, 10));
    // The reference has red in the lowest byte but QRgb keeps blue there, so the two orders must
    // be converted. Without that the bluish pixel (0, 5, 250) would be the one snapped. The empty
    // callback means no progress reports.
    SnapImageColours(img, 0x0000FF, 10, {});
    EXPECT_EQ(img.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(1, 0), qRgb(0, 5, 250));
    EXPECT_EQ(img.pixel(2, 0), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(0, 1), qRgb(240, 0, 0));
    EXPECT_EQ(img.pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(2, 1), qRgb(10, 10, 10));
}

TEST(ColourSnapping, ToleranceAtTheLimitTurnsEveryPixelIntoTheReference)
{
    QImage img(2, 2, QImage::Format_RGB32);
    img.setPixel(0, 0, qRgb(0, 0, 0));
    img.setPixel(1, 0, qRgb(12, 200, 99));
    img.setPixel(0, 1, qRgb(255, 255, 255));
    img.setPixel(1, 1, qRgb(1, 2, 3));
    // The largest possible d is 3 * 255 = 765, so 5000 lets every colour through.
    SnapImageColours(img, 0x00FF00, 5000, {});
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(img.pixel(x, y), qRgb(0, 255, 0));
}

TEST(ColourSnapping, ReportsProgressByColumnsUpToTheWidth)
{
    QImage img(600, 3, QImage::Format_RGB32);
    img.fill(qRgb(250, 250, 250));
    // An unlike pixel in the last column must survive, while its neighbour with d = 15 turns
    // white.
    img.setPixel(599, 2, qRgb(1, 1, 1));
    std::vector<int> columns;
    SnapImageColours(img, 0xFFFFFF, 20, [&](int column, int width) {
        EXPECT_EQ(width, 600);
        columns.push_back(column);
    });
    ASSERT_FALSE(columns.empty());
    EXPECT_TRUE(std::is_sorted(columns.begin(), columns.end()));
    EXPECT_GT(columns.size(), 1u);
    EXPECT_EQ(columns.back(), 600);
    // Every column was visited, the last one too.
    EXPECT_EQ(img.pixel(598, 2), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(599, 2), qRgb(1, 1, 1));
}

TEST(ColourSnapping, GreyPicturesAreConvertedFirst)
{
    QImage grey(4, 1, QImage::Format_Grayscale8);
    grey.fill(250);
    ColourTolerance = 20;
    // Mode 0 snaps to white and ignores the colour argument, so 250 becomes 255 (d = 15).
    const QImage out = SnapSimilarColours(grey, 0, 0);
    ColourTolerance = 0;
    ASSERT_EQ(out.format(), QImage::Format_RGB32);
    EXPECT_EQ(out.pixel(3, 0), qRgb(255, 255, 255));
}

class SnapWithPanelTest : public ScanWindowTest {};

TEST_F(SnapWithPanelTest, BytesInBytesOutWithTheBusyPanelHiddenAfterwards)
{
    QImage img = Solid(3, 2, qRgb(250, 250, 250));
    // This pixel has d = 30 and stays, while the others with d = 15 turn white, so the tolerance
    // in force must lie from 15 to 29.
    img.setPixel(1, 1, qRgb(245, 245, 245));
    const QByteArray input = Bytes(img);
    const QByteArray before = input;

    // Mode 0 snaps to white whatever the colour argument; mode 1 with white is the same pass.
    const QByteArray mode0 = SnapSimilarColours(input, 0x123456, 0);
    const QByteArray mode1 = SnapSimilarColours(input, 0xFFFFFF, 1);
    EXPECT_EQ(mode0, mode1);
    EXPECT_EQ(input, before);
    EXPECT_EQ(PixelOf(mode0, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(PixelOf(mode0, 1, 1), 0xF5F5F5u);
    EXPECT_FALSE(ui().图片框3->isVisible());
    EXPECT_EQ(ui().标签11->text(), QStringLiteral("100%"));
    EXPECT_EQ(ui().标签10->text(), QStringLiteral("正在处理图片"));

    // Bytes that cannot be decoded give an empty result.
    EXPECT_TRUE(SnapSimilarColours(QByteArray("not a picture"), 0, 0).isEmpty());
}

TEST_F(SnapWithPanelTest, NoOtherEventRunsInTheMiddleOfThePass)
{
    bool ran = false;
    // A zero timer fires as soon as events are processed, so it would reveal a pass that runs the
    // event loop to repaint its panel.
    QTimer::singleShot(0, [&] { ran = true; });
    SnapSimilarColours(Bytes(Solid(700, 400, qRgb(250, 250, 250))), 0, 0);
    EXPECT_FALSE(ran);
    // Shows that the timer was pending all along and had merely been held back.
    QApplication::processEvents();
    EXPECT_TRUE(ran);
}

}  // namespace
