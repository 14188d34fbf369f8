/*
 * Tests turning at three levels: RotateBmp24Bytes on raw 24-bit BMP bytes, the reduction of angle
 * totals, and the functions that turn the page. The byte rotation is compared with a slow, literal
 * implementation of its rule, and the page functions with RotateImage and RotateQuarterTurns.
 * Positive angles turn counter-clockwise in RotateBmp24Bytes but clockwise in RotateByAngle. The
 * page functions work on globals (CurrentPicture, RotationBase, RotationFill and the canvas 画板1),
 * so the fixtures and tests that change the page state put it back afterwards.
 */
#include "picture/rotation.h"

#include "app/globals.h"
#include "platform/bitmap_ops.h"
#include "platform/bmp_codec.h"
#include "platform/canvas.h"
#include "test_support.h"
#include "ui/main_ui.h"
#include "ui/main_window_fixture.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Reads a little-endian 32-bit header field. The offsets used below are those of a BMP file: 2
// file size, 18 width, 22 height, 34 size of the pixel data, which begins at byte 54. Going
// through uchar keeps bytes of 0x80 and above from being sign-extended.
quint32 Field(const QByteArray& b, int offset)
{
    const auto* p = reinterpret_cast<const uchar*>(b.constData()) + offset;
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

void SetField(QByteArray& b, int offset, quint32 v)
{
    // Writing through the non-const index detaches a shared QByteArray, so copies of one good
    // picture can be damaged independently.
    for (int i = 0; i < 4; ++i) b[offset + i] = char(v >> (8 * i));
}

// A picture whose every pixel differs: red = x, green = y, blue = a pattern.
QImage Numbered(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        // Red and green wrap at 256, so pixels are sure to differ up to 256 x 256; the test
        // pictures stay below that.
        for (int x = 0; x < w; ++x) row[x] = qRgb(x & 0xFF, y & 0xFF, (x * 7 + y * 13) & 0xFF);
    }
    return img;
}

// The rotation rule written out literally, one pixel at a time, as the reference.
QByteArray LiteralRotate(const QByteArray& src, float angle)
{
    // The result is compared byte for byte, so the short value of pi, the float casts and the
    // order of the operations are part of the rule. More exact arithmetic could move a pixel to
    // its neighbour.
    const double pi = 3.1415926535;
    const double a = std::fmod(double(angle), 360.0) / 180 * pi;
    const int W = int(Field(src, 18)), H = int(Field(src, 22));
    // The row length comes from the header and includes the padding bytes.
    const qint64 L = Field(src, 34) / quint32(H);
    const float R = float(std::sqrt(double(W) * W + double(H) * H) / 2);
    const float phi = float(std::atan(double(H) / W));
    // The new size is the extent of the two turned diagonals. For 8 x 4 at 30 degrees the diagonal
    // is 8.94 long at 26.57 degrees: the height is 8.94 * sin 56.57 = 7.46 and the width 8.94 *
    // cos 3.43 = 8.93, and adding 0.5 and truncating gives 9 x 7.
    const float h1 = float(2 * std::abs(R * std::sin(a + phi))), h2 = float(2 * std::abs(R * std::sin(a - phi)));
    const float w1 = float(2 * std::abs(R * std::cos(a + phi))), w2 = float(2 * std::abs(R * std::cos(a - phi)));
    const int NH = int(double(std::max(h1, h2)) + 0.5), NW = int(double(std::max(w1, w2)) + 0.5);
    const int P = (3 * NW) % 4 == 0 ? 0 : 4 - (3 * NW) % 4;
    const qint64 L2 = 3 * NW + P;
    // The picture starts out white, padding included; pixels that find no source below keep that
    // fill. The rest of the header is copied from the source.
    QByteArray out = src.left(54) + QByteArray(NH * L2, char(0xFF));
    SetField(out, 2, quint32(out.size()));
    SetField(out, 18, quint32(NW));
    SetField(out, 22, quint32(NH));
    SetField(out, 34, quint32(NH * L2));
    for (int y = 0; y < NH; ++y) {
        for (int x = 0; x < NW; ++x) {
            const double dx = x - NW / 2.0, dy = y - NH / 2.0;
            qint64 sx, sy;
            // The centre has no direction, and the arc tangent below would divide 0 by 0.
            if (dx == 0 && dy == 0) {
                sx = W / 2;
                sy = H / 2;
            } else {
                const float r = float(std::sqrt(dx * dx + dy * dy));
                double t;
                // Each target pixel is traced back to its source by radius and direction. A column
                // straight above or below the centre would divide by zero, so its direction is set
                // directly.
                if (dx == 0) t = dy > 0 ? -pi / 2 : pi / 2;
                else t = std::atan(-dy / dx);
                float beta = float(-(a + t));
                // The arc tangent covers just the right half of the circle; pixels left of the
                // centre need half a turn more.
                if (dx < -0.0000001) beta = float(beta - pi);
                beta = float(std::fmod(double(beta), 6.283185307));
                // The conversion cuts toward zero, so a value such as -0.4 also falls on column 0.
                sx = qint64(double(r) * std::cos(double(beta)) + W / 2.0 + 0.5);
                sy = qint64(double(r) * std::sin(double(beta)) + H / 2.0 + 0.5);
            }
            if (sx >= 0 && sx < W && sy >= 0 && sy < H)
                std::memcpy(out.data() + 54 + y * L2 + 3 * x, src.constData() + 54 + sy * L + 3 * sx, 3);
        }
    }
    return out;
}

// Pixel (x, row) of 24-bit bytes in stored order as 0xRRGGBB.
quint32 StoredPixel(const QByteArray& b, int x, int row)
{
    // Row 0 is the bottom row of the picture, as BMP stores rows bottom-up, and the bytes of a
    // pixel come as blue, green, red.
    const qint64 L = Field(b, 34) / Field(b, 22);
    const auto* p = reinterpret_cast<const uchar*>(b.constData()) + 54 + row * L + 3 * x;
    return quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0];
}

// Gives the page functions a bare canvas in place of the main window's. The globals are saved in
// SetUp and restored in TearDown.
class RotationTest : public ProgramDirTest {
protected:
    void SetUp() override
    {
        ProgramDirTest::SetUp();
        savedCanvas_ = MainUi().画板1;
        savedFill_ = RotationFill;
        savedBase_ = std::move(RotationBase);
        savedPicture_ = CurrentPicture;
        // The old record was moved out, which leaves the pointer null, and the page functions need
        // a record.
        RotationBase = std::make_unique<RotationBaseRecord>();
        RotationFill = QByteArray(1, char(0xFF));
        page_ = std::make_unique<Canvas>();
        MainUi().画板1 = page_.get();
    }
    void TearDown() override
    {
        // The pointer is restored before the canvas is deleted, so MainUi() does not hold a
        // dangling one in between.
        MainUi().画板1 = savedCanvas_;
        page_.reset();
        RotationBase = std::move(savedBase_);
        RotationFill = savedFill_;
        CurrentPicture = savedPicture_;
        ProgramDirTest::TearDown();
    }

    std::unique_ptr<Canvas> page_;
    Canvas* savedCanvas_ = nullptr;
    QByteArray savedFill_, savedPicture_;
    std::unique_ptr<RotationBaseRecord> savedBase_;
};

// A picture with a black block in its top left corner, so the sense of a turn shows.
QImage Marked(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(qRgb(200, 220, 240));
    for (int y = 0; y < 5; ++y) std::fill_n(reinterpret_cast<QRgb*>(img.scanLine(y)), 5, qRgb(0, 0, 0));
    return img;
}

}  // namespace

TEST(RotateBmp24BytesTest, SizesFollowTheRule)
{
    // A negative angle gives the same size as the positive one, and 390 the same as 30. For 10 x
    // 10 at 45 degrees the side is 14.14, cut to 14.
    struct Case { int w, h; float angle; int nw, nh; };
    const Case cases[] = {{8, 4, 30, 9, 7}, {4, 3, 0, 4, 3}, {4, 3, 90, 3, 4}, {4, 3, 180, 4, 3},
                          {5, 2, 0, 5, 2}, {10, 10, 45, 14, 14}, {8, 4, -30, 9, 7}, {8, 4, 390, 9, 7}};
    for (const Case& c : cases) {
        const QByteArray out = RotateBmp24Bytes(EncodeBmp24(Numbered(c.w, c.h)), c.angle);
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.angle);
        EXPECT_EQ(int(Field(out, 18)), c.nw);
        EXPECT_EQ(int(Field(out, 22)), c.nh);
        EXPECT_EQ(Field(out, 2), quint32(out.size()));
        // Rows are padded to a multiple of 4 bytes: 9 pixels take 27 bytes and one more, so 9 x 7
        // has 28 * 7 = 196 bytes of pixel data.
        const int row = 3 * c.nw + ((3 * c.nw) % 4 ? 4 - (3 * c.nw) % 4 : 0);
        EXPECT_EQ(Field(out, 34), quint32(row * c.nh));
        EXPECT_EQ(out.size(), 54 + row * c.nh);
    }
}

TEST(RotateBmp24BytesTest, AngleZeroKeepsEveryPixelAndPaddingIsFill)
{
    RotationFill = QByteArray(1, char(0xFF));
    const QByteArray src = EncodeBmp24(Numbered(4, 3));
    const QByteArray out = RotateBmp24Bytes(src, 0);
    EXPECT_EQ(out.mid(54), src.mid(54));
    // Width 5: 15 bytes of pixels and one padding byte per row.
    const QByteArray five = RotateBmp24Bytes(EncodeBmp24(Numbered(5, 2)), 0);
    ASSERT_EQ(five.size(), 54 + 2 * 16);
    EXPECT_EQ(uchar(five[54 + 15]), 0xFF);
    EXPECT_EQ(uchar(five[54 + 16 + 15]), 0xFF);
}

TEST(RotateBmp24BytesTest, PositiveQuarterTurnsCounterClockwise)
{
    // Stored rows run bottom-up; the top row of the picture ends up as the left column.
    const QImage img = Numbered(4, 3);
    const QByteArray out = RotateBmp24Bytes(EncodeBmp24(img), 90);
    ASSERT_EQ(int(Field(out, 18)), 3);
    ASSERT_EQ(int(Field(out, 22)), 4);
    // Picture row 2 is stored row 0, as the source is 3 rows high. The mask takes off the alpha
    // byte that QImage adds.
    auto source = [&](int sx, int storedRow) { return img.pixel(sx, 2 - storedRow) & 0xFFFFFFu; };
    for (int y = 0; y < 4; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(StoredPixel(out, 0, y), 0xFFFFFFu);  // the rule's half-pixel offset leaves it white
        EXPECT_EQ(StoredPixel(out, 1, y), source(y, 2));
        EXPECT_EQ(StoredPixel(out, 2, y), source(y, 1));
    }
}

TEST(RotateBmp24BytesTest, MatchesTheLiteralRuleExactly)
{
    struct Case { int w, h; float angle; };
    // Covers quarters, angles close to 0 and 360, negative ones and more than a whole turn, on
    // widths with and without padding.
    const Case cases[] = {{37, 23, 7.5f}, {64, 48, 30}, {64, 48, 45}, {50, 50, 90}, {51, 33, 180},
                          {40, 31, -17.25f}, {33, 60, 271}, {29, 41, 359.9f}, {48, 64, -725.5f},
                          {16, 12, 0.01f}, {7, 3, 135}, {120, 90, 12.3f}};
    // The literal rule fills with white, so the tested function must do so too.
    RotationFill = QByteArray(1, char(0xFF));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.angle);
        const QByteArray src = EncodeBmp24(Numbered(c.w, c.h));
        EXPECT_TRUE(RotateBmp24Bytes(src, c.angle) == LiteralRotate(src, c.angle));
    }
}

TEST(RotateBmp24BytesTest, FillByteComesFromRotationFill)
{
    const QByteArray saved = RotationFill;
    RotationFill = QByteArray(1, char(0x7F));
    const QByteArray out = RotateBmp24Bytes(EncodeBmp24(Numbered(8, 4)), 30);
    RotationFill = saved;
    // Stored pixel (0, 0) is a corner of the enlarged picture that no source pixel reaches.
    EXPECT_EQ(StoredPixel(out, 0, 0), 0x7F7F7Fu);
}

TEST(RotateBmp24BytesTest, InputOutsideTheLayoutComesBackUnchanged)
{
    const QByteArray good = EncodeBmp24(Numbered(6, 4));
    // Each copy breaks one header field: no height, a data size beyond the bytes present, 32 bits
    // a pixel, no width, a huge width. The function has to check these before it divides by the
    // height or reads a row.
    QByteArray zeroHeight = good, lyingSize = good, bits32 = good, zeroWidth = good, hugeWidth = good;
    SetField(zeroHeight, 22, 0);
    SetField(lyingSize, 34, 4 * 1000);  // rows longer than the data
    bits32[28] = 32;
    SetField(zeroWidth, 18, 0);
    SetField(hugeWidth, 18, 0x7FFFFFFF);
    const QByteArray cases[] = {QByteArray(), QByteArray("garbage bytes that are no picture"),
                                good.left(53), good.left(good.size() - 1), zeroHeight, lyingSize,
                                bits32, zeroWidth, hugeWidth};
    for (const QByteArray& bad : cases) EXPECT_EQ(RotateBmp24Bytes(bad, 30), bad);
    // An angle that is no number turns nothing.
    for (float angle : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        EXPECT_EQ(RotateBmp24Bytes(good, angle), good);
    // An image size too small for three bytes a pixel.
    QByteArray shortRows = good;
    // 68 bytes over 4 rows are 17 a row, one less than the 18 that 6 pixels need.
    SetField(shortRows, 34, 4 * 17);
    EXPECT_EQ(RotateBmp24Bytes(shortRows, 30), shortRows);
}

TEST_F(RotationTest, RightAngleTurnsClockwiseAndBackRestoresThePicture)
{
    const QImage original = Marked(40, 20);
    CurrentPicture = EncodeBmp24(original);
    RotationBase->picture = CurrentPicture;
    RotateRightAngle(true);
    ASSERT_EQ(page_->size(), QSize(20, 40));
    // Clockwise: the top left block is now at the top right.
    EXPECT_EQ(page_->Image().pixel(17, 2), qRgb(0, 0, 0));
    EXPECT_EQ(page_->Image().pixel(2, 2), qRgb(200, 220, 240));
    EXPECT_EQ(CurrentPicture, EncodeBmp24(original));  // left to the caller
    // RotateRightAngle turns CurrentPicture and draws the result on the canvas without storing it.
    // The second turn would start from the unturned picture if the canvas were not taken over
    // here.
    CurrentPicture = page_->Snapshot();
    RotateRightAngle(false);
    ASSERT_EQ(page_->size(), QSize(40, 20));
    EXPECT_EQ(page_->Image(), original);
}

TEST_F(RotationTest, EmptyCurrentPictureLeavesThePageAlone)
{
    page_->resize(30, 30);
    CurrentPicture.clear();
    RotateRightAngle(true);
    RotationBase->angle = 30;
    // The false result tells the caller that the canvas holds no new picture to store; the
    // accumulated angle stays as it was.
    EXPECT_FALSE(RotateByAngle(30));
    EXPECT_EQ(page_->size(), QSize(30, 30));
    EXPECT_FLOAT_EQ(RotationBase->angle, 30);
}

TEST_F(RotationTest, FreeRotationAccumulatesFromTheBase)
{
    const QImage original = Marked(40, 20);
    const QByteArray base = EncodeBmp24(original);
    const QRgb white = qRgb(255, 255, 255);
    struct Case {
        std::vector<int> angles;
        float total;     // base angle afterwards
        double drawn;    // the turn of the original on the page
        bool newBase;    // the base became the turned picture
    };
    const Case cases[] = {{{30, 60}, 0, 90, true},
                          {{200, 200}, 40, 40, false},
                          {{-30}, -30, -30, false},
                          {{720}, 0, 0, true},
                          {{100}, 100, 100, false},
                          // After a huge typed angle a small one still counts.
                          {{1000000000, 1}, 281, 281, false},
                          {{-1000000000, -1}, -281, -281, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case ending at " << c.total);
        CurrentPicture = base;
        *RotationBase = RotationBaseRecord{base, 0.0f};
        for (int a : c.angles) RotateByAngle(a);
        EXPECT_FLOAT_EQ(RotationBase->angle, c.total);
        // The expected page is the original turned once by the total. Turning the shown page again
        // at each step would give different pixels and a larger canvas.
        const QImage expected = RotateImage(original, c.drawn, white);
        ASSERT_EQ(page_->size(), expected.size());
        EXPECT_EQ(page_->Image(), expected);
        // A total on a quarter is folded: the turned picture becomes both current picture and
        // base, and the angle goes to 0. 720 takes this path too, as a whole turn. Any other total
        // leaves the two pictures to the base bytes.
        if (c.newBase) {
            EXPECT_EQ(CurrentPicture, page_->Snapshot());
            EXPECT_EQ(RotationBase->picture, CurrentPicture);
        } else {
            EXPECT_EQ(RotationBase->picture, base);
            EXPECT_EQ(CurrentPicture, base);
        }
    }
    // 30 then 60 is one clockwise quarter: the block moved to the top right.
    *RotationBase = RotationBaseRecord{base, 0.0f};
    RotateByAngle(30);
    RotateByAngle(60);
    EXPECT_EQ(page_->Image().pixel(17, 2), qRgb(0, 0, 0));
    // A free angle leaves white corners.
    RotateByAngle(10);
    EXPECT_EQ(page_->Image().pixel(0, 0), white);
}

TEST(ReduceAngleModulo360Test, WholeTurnsComeOffTotalsBeyondOneTurn)
{
    // A total of exactly one turn stays, so 360 is kept and 720 becomes 360, while 721 becomes 1;
    // the sign is kept as well. The parameter is a double, so sums beyond the range of int, such
    // as 2147483647 + 359, are still exact.
    const struct {
        double total;
        float reduced;
    } cases[] = {
        {0, 0},        {359, 359},   {360, 360},     {400, 40},         {720, 360},
        {721, 1},      {-30, -30},   {-360, -360},   {-400, -40},       {-720, -360},
        {1e9, 280},    {-1e9, -280}, {2147483647.0 + 359, 126},         {-2147483648.0 - 359, -127},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(ReduceAngleModulo360(c.total), c.reduced) << c.total;
    // Not a number counts as no turn.
    EXPECT_EQ(ReduceAngleModulo360(std::numeric_limits<double>::quiet_NaN()), 0.0f);
}

// The page canvas of the real main window, which need not be on screen.
class RotationOnMainWindowTest : public MainWindowTest {};

TEST_F(RotationOnMainWindowTest, TurnsOntoThePageCanvasOfAHiddenWindow)
{
    const QByteArray savedPicture = CurrentPicture;
    auto savedBase = std::move(RotationBase);
    // The move above left the global pointer null, and the page functions write through it.
    RotationBase = std::make_unique<RotationBaseRecord>();
    const QImage original = Marked(60, 30);
    CurrentPicture = EncodeBmp24(original);
    *RotationBase = RotationBaseRecord{CurrentPicture, 0.0f};
    RotateRightAngle(true);
    Canvas* page = MainUi().画板1;
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->size(), QSize(30, 60));
    EXPECT_EQ(page->Image(), RotateQuarterTurns(original, 1));
    RotateByAngle(45);
    // RotateRightAngle left the base and its angle alone, so the 45 degrees apply to the original
    // and not to the quarter-turned page.
    EXPECT_EQ(page->Image(), RotateImage(original, 45, qRgb(255, 255, 255)));
    CurrentPicture = savedPicture;
    RotationBase = std::move(savedBase);
}
