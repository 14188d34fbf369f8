/*
 * Builds pictures with Qt, hands them to ImageObject as 24-bit BMP bytes, and checks the results
 * by size, pixel, handle or decoded bytes against what Qt says they should be. An ImageObject
 * reaches its picture through an integer handle, where 0 means it holds none. The path of the
 * image library behind it is shared by the whole process, so the fixture restores it after each
 * test. One table of calls on an empty object serves both the test with a working library and the
 * test without one. The deskew tests turn a drawn text page by a known angle and expect Deskew to
 * report that angle.
 */
#include "picture/image_object.h"

#include "bench/photo_like_page.h"
#include "picture/rotation.h"
#include "platform/bitmap_ops.h"
#include "platform/bmp_codec.h"
#include "platform/colour.h"
#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QWidget>

#include <dlfcn.h>

#include <cmath>
#include <functional>

namespace {

QImage Filled(int w, int h, QRgb colour)
{
    // RGB32 matters: QImage equality also compares formats, and these pictures are compared whole
    // with what DecodeBmp returns.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

// Each pixel's colour follows from its position, so a shifted, flipped or transposed picture shows
// up: (2,1) is red 18, green 5, blue 3. Red repeats only once x * 9 passes 255, beyond 29 columns.
QImage Numbered(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x * 9 & 0xFF, y * 5 & 0xFF, (x + y) & 0xFF));
    return img;
}

// Pseudo-random pixels: no part of it repeats elsewhere.
QImage Noise(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    // The fixed seed gives the same picture on every run.
    unsigned seed = 99;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Unsigned arithmetic wraps by definition, which the generator relies on. The channels
            // are taken from bit 8 upwards because the lowest bits of such a generator repeat
            // after very few steps.
            seed = seed * 1103515245u + 12345u;
            img.setPixel(x, y, qRgb((seed >> 8) & 0xFF, (seed >> 16) & 0xFF, (seed >> 24) & 0xFF));
        }
    return img;
}

// A page of text lines: dark "words" on white.
QImage TextPage(int w, int h)
{
    QImage page = Filled(w, h, qRgb(255, 255, 255));
    unsigned seed = 7;
    // Rows 12 pixels high start every 28 pixels, leaving 16 white between them; this regular
    // banding is what gives the page a measurable direction. At a height of 900 the last row
    // starts at 816.
    for (int line = 60; line < h - 60; line += 28) {
        for (int x = 50; x < w - 50;) {
            seed = seed * 1103515245u + 12345u;
            // Words are 15 to 74 pixels wide, so the gaps between them do not line up into
            // columns.
            const int word = 15 + int((seed >> 16) % 60);
            // The width is clipped at the right margin: on a 700 pixel page a 74 pixel word
            // starting at 640 is drawn only 10 wide.
            for (int y = line; y < line + 12; ++y)
                std::fill_n(reinterpret_cast<QRgb*>(page.scanLine(y)) + x, std::max(0, std::min(word, w - 50 - x)),
                            qRgb(30, 30, 30));
            x += word + 10;
        }
    }
    return page;
}

class ImageObjectTest : public ProgramDirTest {
protected:
    // A test may have pointed the library path at a file that cannot serve; without this reset the
    // next test in the process would inherit it.
    void TearDown() override
    {
        SetImageLibraryPathForTests(QStringLiteral(PELORA_VEXAIMG_PATH));
        ProgramDirTest::TearDown();
    }
    // Temporary pictures still lying in the test's folder; the tests expect an empty list after
    // both successful and failed calls.
    QStringList TempFiles() const { return QDir(Dir()).entryList({QStringLiteral("tempimg*")}, QDir::Files); }
    bool Load(ImageObject& object, const QImage& img) { return object.LoadFromBytes(EncodeBmp24(img)) == 1; }
};

// Every operation of an object that holds no image, with the result it must give.
struct EmptyCase {
    const char* name;
    // Returns an int for every kind of call: byte arrays report a size or a count, and calls
    // without a result report the handle afterwards.
    std::function<int(ImageObject&)> run;
    int expected;
};

// Queries answer -1 and operations 0. The hash of an empty object is 64 zero bytes, not the
// characters '0' and '1' that a real hash consists of.
std::vector<EmptyCase> EmptyCases()
{
    // The lambdas capture these by value, since they run after this function has returned.
    const Point a{0, 0}, b{4, 4};
    return {
        {"Height", [](ImageObject& o) { return o.Height(); }, -1},
        {"Width", [](ImageObject& o) { return o.Width(); }, -1},
        {"GetPixel", [](ImageObject& o) { return o.GetPixel(0, 0); }, -1},
        {"Channels", [](ImageObject& o) { return o.Channels(); }, -1},
        {"SaveToFile", [](ImageObject& o) { return o.SaveToFile(QDir::tempPath() + "/never.bmp"); }, 0},
        {"SetPixel", [](ImageObject& o) { return o.SetPixel(0, 0, 0); }, 0},
        {"ToGray", [](ImageObject& o) { return o.ToGray(); }, 0},
        {"ToBinary", [](ImageObject& o) { return o.ToBinary(); }, 0},
        {"SetTo", [](ImageObject& o) { return o.SetTo(0); }, 0},
        {"Resize", [](ImageObject& o) { return o.Resize(5, 5); }, 0},
        {"Cut", [a, b](ImageObject& o) { return o.Cut(a, b); }, 0},
        {"Rotate", [](ImageObject& o) { return o.Rotate(30); }, 0},
        {"DrawLine", [a, b](ImageObject& o) { return o.DrawLine(a, b); }, 0},
        {"DrawRectangle", [a, b](ImageObject& o) { return o.DrawRectangle(a, b); }, 0},
        {"DrawCircle", [a](ImageObject& o) { return o.DrawCircle(a, 3); }, 0},
        {"Match", [](ImageObject& o) {
             ImageObject t;
             Point p;
             float score = 5;
             return o.Match(t, p, score);
         }, 0},
        {"ToBytes", [](ImageObject& o) { return int(o.ToBytes().size()); }, 0},
        {"Hash", [](ImageObject& o) { return int(o.Hash().count('\0')); }, 64},
        {"Deskew", [](ImageObject& o) { return int(o.Deskew()); }, 0},
        {"Invert", [](ImageObject& o) { o.Invert(); return o.Handle(); }, 0},
        {"Show", [](ImageObject& o) { o.Show(); return o.Handle(); }, 0},
        {"CopyTo", [](ImageObject& o) {
             // The target starts empty as well, so a handle of 0 afterwards shows that nothing was
             // copied.
             ImageObject t;
             o.CopyTo(t);
             return t.Handle();
         }, 0},
        {"Release", [](ImageObject& o) { o.Release(); return o.Handle(); }, 0},
    };
}

}  // namespace

TEST_F(ImageObjectTest, EmptyObjectGivesEmptyResults)
{
    for (const EmptyCase& c : EmptyCases()) {
        // A new object for each case, so that no case depends on what an earlier one left behind.
        ImageObject object;
        EXPECT_EQ(c.run(object), c.expected) << c.name;
        EXPECT_EQ(object.Handle(), 0) << c.name;
    }
    // With the library present, working on an empty object is silent; the message box belongs to a
    // library that fails to load.
    EXPECT_TRUE(RecordedDialogs().empty());
}

TEST_F(ImageObjectTest, MissingLibraryGivesEmptyResultsAndOneMessage)
{
    struct Setting { const char* what; QString path; };
    Dl_info info{};
    // dladdr returns 0 on failure. The file it finds for cos is a genuine shared library that
    // loads but has none of the image functions.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&::cos), &info), 0);
    const Setting settings[] = {{"missing file", File(QStringLiteral("no/libvexaimg.so"))},
                                {"library without the functions", QString::fromLocal8Bit(info.dli_fname)}};
    for (const Setting& s : settings) {
        SCOPED_TRACE(s.what);
        SetImageLibraryPathForTests(s.path);
        // Cleared for each setting, so the single message expected below is counted per library
        // path, however many calls are made on it.
        ClearRecordedDialogs();
        ImageObject object;
        EXPECT_EQ(object.LoadFromBytes(EncodeBmp24(Numbered(6, 4))), 0);
        EXPECT_EQ(object.LoadFromFile(File(QStringLiteral("x.bmp"))), 0);
        for (const EmptyCase& c : EmptyCases()) EXPECT_EQ(c.run(object), c.expected) << c.name;
        EXPECT_TRUE(TempFiles().isEmpty());
        // An assertion rather than an expectation, because the next checks index the first entry.
        ASSERT_EQ(RecordedDialogs().size(), 1u);
        EXPECT_EQ(RecordedDialogs()[0].text, QStringLiteral("图像处理组件加载失败"));
        EXPECT_EQ(RecordedDialogs()[0].flags, 0x10);
    }
}

TEST_F(ImageObjectTest, BytesRoundTripLeavesNoTemporaryFile)
{
    const QImage img = Numbered(7, 5);
    ImageObject object;
    ASSERT_EQ(object.LoadFromBytes(EncodeBmp24(img)), 1);
    EXPECT_EQ(object.Width(), 7);
    EXPECT_EQ(object.Height(), 5);
    EXPECT_EQ(object.Channels(), 3);
    // Colours come back with blue in the high byte: this pixel, red 18, green 5, blue 3, reads as
    // 0x030512.
    EXPECT_EQ(object.GetPixel(2, 1), RgbToBgr(img.pixel(2, 1)));
    const QByteArray bytes = object.ToBytes();
    EXPECT_TRUE(TempFiles().isEmpty());
    EXPECT_EQ(DecodeBmp(bytes), img);
    // The layout the byte rotation accepts: it turns the picture instead of handing it back.
    EXPECT_EQ(bytes, EncodeBmp24(img));
    const QByteArray turned = RotateBmp24Bytes(bytes, 30);
    EXPECT_NE(turned, bytes);
    int w = 0, h = 0;
    ASSERT_TRUE(BmpSize(turned, &w, &h));
    // Turning 7 by 5 by 30 degrees needs about 7 * 0.87 + 5 * 0.5 = 8.6 columns, so a wider result
    // shows that the picture really was turned.
    EXPECT_GT(w, 7);
    // Other formats the library writes come back as files of that format.
    const QByteArray png = object.ToBytes(QStringLiteral("png"));
    EXPECT_TRUE(png.startsWith("\x89PNG"));
    // Converted first, because the PNG reader may choose another pixel format and the comparison
    // would then fail on the format alone.
    EXPECT_EQ(QImage::fromData(png).convertToFormat(QImage::Format_RGB32), img);
    EXPECT_TRUE(object.ToBytes(QStringLiteral("xyz")).isEmpty());
    EXPECT_TRUE(TempFiles().isEmpty());
}

TEST_F(ImageObjectTest, UnreadableBytesLeaveTheObjectEmpty)
{
    // lyingSize is copied here, before the height is zeroed, so each array carries just one kind
    // of damage.
    QByteArray zeroHeight = EncodeBmp24(Numbered(4, 4)), lyingSize = zeroHeight;
    // Bytes 22 to 25 of a BMP hold the height, lowest byte first.
    zeroHeight[22] = zeroHeight[23] = zeroHeight[24] = zeroHeight[25] = 0;
    lyingSize[34] = char(0xFF), lyingSize[35] = char(0xFF);  // claims more data than there is
    // Leaves the 54 header bytes and 6 of the 48 pixel bytes.
    lyingSize.truncate(60);
    const QByteArray cases[] = {QByteArray(), QByteArray("garbage, not a picture at all"),
                                EncodeBmp24(Numbered(9, 9)).left(100), zeroHeight, lyingSize};
    for (const QByteArray& bad : cases) {
        ImageObject object;
        // Starting from a loaded picture proves that a failed load drops the old image instead of
        // keeping it.
        ASSERT_TRUE(Load(object, Numbered(3, 3)));
        EXPECT_EQ(object.LoadFromBytes(bad), 0);
        EXPECT_EQ(object.Handle(), 0);
        EXPECT_EQ(object.Width(), -1);
        EXPECT_TRUE(object.ToBytes().isEmpty());
        EXPECT_TRUE(TempFiles().isEmpty());
    }
}

TEST_F(ImageObjectTest, FileLoadAndSaveUseUtf8Paths)
{
    const QString path = File(QStringLiteral("扫描 图片.bmp"));
    ImageObject object;
    ASSERT_TRUE(Load(object, Numbered(5, 3)));
    EXPECT_EQ(object.SaveToFile(path), 1);
    ImageObject again;
    EXPECT_EQ(again.LoadFromFile(path), 1);
    EXPECT_EQ(DecodeBmp(again.ToBytes()), Numbered(5, 3));
    // A failed load from a file empties the object too, just as one from bytes does.
    EXPECT_EQ(again.LoadFromFile(File(QStringLiteral("missing.bmp"))), 0);
    EXPECT_EQ(again.Handle(), 0);
}

TEST_F(ImageObjectTest, HandleTakesOverAndReleasesTheOldImage)
{
    // b keeps its handle too; the second release at the end is a harmless no-op in the library.
    ImageObject b, a, probe;
    ASSERT_TRUE(Load(a, Numbered(4, 4)));
    ASSERT_TRUE(Load(b, Numbered(6, 2)));
    // Both numbers are noted before the takeover, as a no longer gives out its old handle
    // afterwards.
    const int oldA = a.Handle(), fromB = b.Handle();
    EXPECT_EQ(a.Handle(fromB), fromB);
    EXPECT_EQ(a.Width(), 6);
    // A second object adopts the old number just to ask the library about it.
    probe.Handle(oldA);
    EXPECT_EQ(probe.Width(), -1);  // released by the library
    probe.Handle(0);
    // Setting the handle already held must not release it first, or the width below would be -1.
    EXPECT_EQ(a.Handle(fromB), fromB);  // the same handle: kept
    EXPECT_EQ(a.Width(), 6);
    EXPECT_EQ(a.Handle(), fromB);
}

TEST_F(ImageObjectTest, ResultsGoToTheTargetOrInPlace)
{
    ImageObject source, target;
    ASSERT_TRUE(Load(source, Numbered(8, 6)));
    ASSERT_TRUE(Load(target, Numbered(2, 2)));
    // With a target the result replaces the target's image and the source stays as it was; without
    // one the source itself changes.
    EXPECT_EQ(source.ToGray(&target), 1);
    EXPECT_EQ(source.Channels(), 3);
    EXPECT_EQ(target.Channels(), 1);
    EXPECT_EQ(source.Resize(4, 3, &target), 1);
    EXPECT_EQ(target.Width(), 4);
    EXPECT_EQ(source.Width(), 8);
    // A cut outside the picture fails and hands nothing on.
    const int held = target.Handle();
    EXPECT_EQ(source.Cut(Point{50, 50}, Point{60, 60}, &target), 0);
    EXPECT_EQ(target.Handle(), held);
    EXPECT_EQ(source.Cut(Point{50, 50}, Point{60, 60}), 0);
    EXPECT_EQ(source.Width(), 8);
    // The second corner is exclusive: from (1,1) to (4,3) gives 3 by 2 pixels, and the new (0,0)
    // is the old (1,1).
    EXPECT_EQ(source.Cut(Point{1, 1}, Point{4, 3}), 1);
    EXPECT_EQ(source.Width(), 3);
    EXPECT_EQ(source.Height(), 2);
    EXPECT_EQ(source.GetPixel(0, 0), RgbToBgr(Numbered(8, 6).pixel(1, 1)));
    EXPECT_EQ(source.Rotate(90), 1);
    EXPECT_EQ(source.Width(), 2);
    // CopyTo onto itself keeps the image; onto another object gives an independent copy.
    source.CopyTo(source);
    EXPECT_EQ(source.Width(), 2);
    source.CopyTo(target);
    EXPECT_NE(target.Handle(), source.Handle());
    // Painting the copy red must not show in the source, which it would if both shared one image.
    target.SetTo(0x0000FF);
    EXPECT_EQ(target.GetPixel(0, 0), 0x0000FF);
    EXPECT_NE(source.GetPixel(0, 0), 0x0000FF);
}

TEST_F(ImageObjectTest, BinaryThresholdDefaultsTo128)
{
    // The two greys sit either side of the limit: 128 itself turns black, and 129 is the first to
    // turn white.
    QImage img = Filled(2, 1, qRgb(128, 128, 128));
    img.setPixel(1, 0, qRgb(129, 129, 129));
    ImageObject object;
    ASSERT_TRUE(Load(object, img));
    EXPECT_EQ(object.ToBinary(), 1);
    EXPECT_EQ(object.Channels(), 1);
    EXPECT_EQ(object.GetPixel(0, 0), 0);
    EXPECT_EQ(object.GetPixel(1, 0), 0xFFFFFF);
}

TEST_F(ImageObjectTest, PixelsAndDrawingUseBgrColours)
{
    ImageObject object;
    ASSERT_TRUE(Load(object, Filled(10, 10, qRgb(255, 255, 255))));
    EXPECT_EQ(object.SetPixel(3, 4, 0x112233), 1);
    EXPECT_EQ(object.GetPixel(3, 4), 0x112233);
    EXPECT_EQ(DecodeBmp(object.ToBytes()).pixel(3, 4), qRgb(0x33, 0x22, 0x11));
    // Columns run from 0 to 9, so 10 is the first one outside; writing there fails with 0, while
    // reading outside gives -1.
    EXPECT_EQ(object.SetPixel(10, 0, 0), 0);
    EXPECT_EQ(object.GetPixel(-1, 0), -1);
    EXPECT_EQ(object.DrawLine(Point{0, 0}, Point{9, 0}), 1);
    EXPECT_EQ(object.GetPixel(5, 0), 255);  // the default colour: red
    // A thickness of -1 fills the rectangle, which is why its inner pixel (4,4) turns blue.
    EXPECT_EQ(object.DrawRectangle(Point{2, 2}, Point{6, 6}, 0xFF0000, -1), 1);
    EXPECT_EQ(object.GetPixel(4, 4), 0xFF0000);
    EXPECT_EQ(object.DrawCircle(Point{5, 5}, 100, 0, 0), 1);  // off the picture, thickness fixed up
    object.Invert();
    // Still blue before the inversion, since a circle of radius 100 misses this 10 by 10 picture;
    // 0xFF0000 inverts to 0x00FFFF.
    EXPECT_EQ(object.GetPixel(4, 4), 0x00FFFF);
}

TEST_F(ImageObjectTest, MatchFindsTheTemplate)
{
    const QImage img = Noise(40, 30);
    ImageObject object, templ, big;
    ASSERT_TRUE(Load(object, img));
    // Cut out at (12,7), the position the match has to report; the noise makes that place unique.
    ASSERT_TRUE(Load(templ, img.copy(12, 7, 10, 8)));
    Point at;
    float score = 0;
    EXPECT_EQ(object.Match(templ, at, score), 1);
    EXPECT_EQ(at, (Point{12, 7}));
    EXPECT_NEAR(score, 1.0, 1e-4);
    // At 50 by 50 the template does not fit into the 40 by 30 picture, so the match fails and sets
    // the score to -1.
    ASSERT_TRUE(Load(big, Numbered(50, 50)));
    EXPECT_EQ(object.Match(big, at, score), 0);
    EXPECT_FLOAT_EQ(score, -1);
}

TEST_F(ImageObjectTest, HashIsAnAverageHash)
{
    QImage img = Filled(16, 16, qRgb(255, 255, 255));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) img.setPixel(x, y, qRgb(0, 0, 0));
    ImageObject object;
    ASSERT_TRUE(Load(object, img));
    // The black left half falls below the average and gives 0, the white right half 1, read row by
    // row. Reading by columns would give 32 zeros followed by 32 ones.
    EXPECT_EQ(object.Hash(), QByteArray("00001111").repeated(8));
}

TEST_F(ImageObjectTest, ShowOpensASmallWindowWithTheTitle)
{
    ImageObject object;
    ASSERT_TRUE(Load(object, Numbered(20, 10)));
    object.Show(QStringLiteral("预览"));
    QWidget* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("vexaimgShow") && w->isVisible()) shown = w;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->windowTitle(), QStringLiteral("预览"));
    shown->close();
    // Deferred deletions normally wait for an event loop; delivering them here keeps the closed
    // window from lingering into later tests.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(ImageObjectTest, DeskewStraightensTurnedPages)
{
    const QImage page = TextPage(700, 900);
    for (const double angle : {-20.0, -3.7, -0.8, 0.4, 2.5, 3.7, 11.0}) {
        SCOPED_TRACE(angle);
        ImageObject object;
        // The corners that the turn opens up are white like the paper, so they add no edges of
        // their own.
        const QImage turned = RotateImage(page, angle, qRgb(255, 255, 255));
        ASSERT_TRUE(Load(object, turned));
        const float found = object.Deskew();
        // Deskew reports the angle the page had been turned by, with the same sign, not the
        // correction it applied.
        EXPECT_NEAR(found, angle, 0.1);
        // Turned back onto a larger white canvas.
        EXPECT_GE(object.Width(), turned.width());
        EXPECT_EQ(object.GetPixel(0, 0), 0xFFFFFF);
        // Straight now: a second pass finds nothing to do.
        EXPECT_NEAR(object.Deskew(), 0, 0.1);
    }
}

TEST_F(ImageObjectTest, DeskewOfAPageLargerThanTheSearchCopy)
{
    // Shrunk by a factor that leaves partial blocks at the edges; the result is big enough for
    // the huge-page buffers.
    const QImage turned = RotateImage(TextPage(1651, 1755), -2.3, qRgb(255, 255, 255));
    ImageObject object;
    ASSERT_TRUE(Load(object, turned));
    EXPECT_NEAR(object.Deskew(), -2.3, 0.1);
}

namespace {

// Grey that wraps from white to black along lines at 45 degrees.
QImage DiagonalWraps(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Grey climbs to 255 and drops to 0 wherever x + y reaches a multiple of 256, as
            // between (0,255) and (0,256), which makes hard edges that compete with the text
            // lines.
            const int grey = (x + y) & 0xFF;
            row[x] = qRgb(grey, grey, grey);
        }
    }
    return img;
}

// A text page turned by 3.7 degrees printed over the lower half of a picture.
QImage TurnedTextOverLowerHalf(QImage picture)
{
    const int w = picture.width(), h = picture.height() / 2;
    // The turned page comes back larger than w by h, so the drawing below takes only its middle
    // part, at the size of the lower half.
    const QImage text = RotateImage(TextPage(w, h), 3.7, qRgb(255, 255, 255));
    QPainter p(&picture);
    // Darken keeps the darker value of each channel: white paper leaves the picture visible and
    // only the words are printed over it.
    p.setCompositionMode(QPainter::CompositionMode_Darken);
    p.drawImage(QPoint(0, picture.height() - h), text, QRect((text.width() - w) / 2, (text.height() - h) / 2, w, h));
    return picture;
}

struct SkewCase {
    const char* name;
    // A function rather than a picture, so the page is built when its test runs and not when the
    // suite is registered.
    std::function<QImage()> page;
    double skew;
    bool mayBeLeftAlone;  // strong diagonal structure can hide the text's skew
};

// GoogleTest finds this through the parameter's namespace and prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const SkewCase& c, std::ostream* os)
{
    *os << c.name;
}

class DeskewTest : public ImageObjectTest, public ::testing::WithParamInterface<SkewCase> {};

TEST_P(DeskewTest, FindsTheTextsSkewOrLeavesThePageNeverTurningItByTheEdgeOfTheSearch)
{
    const SkewCase& c = GetParam();
    const QImage page = c.page();
    ImageObject object;
    ASSERT_TRUE(Load(object, page));
    const float found = object.Deskew();
    // Holds for every page, left alone or not: an answer near 45 degrees would mean the search had
    // settled on its limit or on the diagonals.
    EXPECT_LT(std::abs(found), 44.5);
    // Exactly zero means the page was not turned, and then its pixels must be unchanged. Where
    // that is not allowed, a zero goes to the other branch and fails against the known skew.
    if (c.mayBeLeftAlone && found == 0.0f) {
        EXPECT_EQ(DecodeBmp(object.ToBytes()), page);
    } else {
        EXPECT_NEAR(found, c.skew, 0.1);
    }
}

// The last argument makes the case name part of the test name, which may hold only letters, digits
// and underscores; hence Point and Minus spelled out.
INSTANTIATE_TEST_SUITE_P(
    Pages, DeskewTest,
    ::testing::Values(
        SkewCase{"TextAt3Point7", [] { return RotateImage(TextPage(700, 900), 3.7, qRgb(255, 255, 255)); }, 3.7, false},
        SkewCase{"TextAtMinus11", [] { return RotateImage(TextPage(900, 700), -11, qRgb(255, 255, 255)); }, -11, false},
        SkewCase{"TextOverThePhotoLikePage", [] { return TurnedTextOverLowerHalf(reference_save::PhotoLikePage()); },
                 3.7, true},
        SkewCase{"TextOverDiagonalColourWraps", [] { return TurnedTextOverLowerHalf(DiagonalWraps(1200, 1600)); },
                 3.7, true}),
    [](const ::testing::TestParamInfo<SkewCase>& info) { return std::string(info.param.name); });

}  // namespace

TEST_F(ImageObjectTest, DeskewLeavesStraightAndBlankPagesAlone)
{
    // One page is already straight, the other has no lines to measure.
    const QImage pages[] = {TextPage(600, 800), Filled(300, 200, qRgb(255, 255, 255))};
    for (const QImage& page : pages) {
        ImageObject object;
        ASSERT_TRUE(Load(object, page));
        const int before = object.Handle();
        EXPECT_EQ(object.Deskew(), 0.0f);
        // The same handle shows that the image was not replaced, not even by an identical one.
        EXPECT_EQ(object.Handle(), before);
        EXPECT_EQ(DecodeBmp(object.ToBytes()), page);
    }
}
