// The image library as a C library: loaded by name, every function tolerant of handles it does
// not know and of missing pointers.
#include "platform/bmp_codec.h"
#include "platform/draw_spans.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <dlfcn.h>

#include <climits>
#include <cstring>
#include <vector>

namespace {

// Passed by address to cut, match and the drawing calls, so its two ints have to match the layout
// the library reads.
struct Pt {
    int x, y;
};

// Each test's SetUp calls dlopen again, which gives back the same loaded library, so whatever
// state it holds lives on from test to test. That is why tests release the handles they make.
class VexaimgTest : public ProgramDirTest {
protected:
    void SetUp() override
    {
        ProgramDirTest::SetUp();
        // Never closed: the library and OpenCV's worker threads stay for the whole run.
        lib_ = dlopen(PELORA_VEXAIMG_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib_, nullptr) << dlerror();
    }
    // The cast is unchecked: dlsym yields a bare address, so F must spell out the exported
    // function's exact signature. A misspelt name gives a null pointer, and calling it crashes the
    // run instead of failing one test.
    template <typename F>
    F Fn(const char* name)
    {
        return reinterpret_cast<F>(dlsym(lib_, name));
    }
    // Writes the picture as a 24-bit BMP and loads it through the library. The handle is 0 if
    // loading failed, so callers assert on it first, and they release it afterwards. EXPECT is
    // used because gtest's ASSERT macros cannot return from a function with a result.
    int LoadPicture(const QImage& img, const QString& name = QStringLiteral("picture"))
    {
        const QString path = File(name);
        EXPECT_TRUE(WriteFileBytes(path, EncodeBmp24(img)));
        // The temporary byte array lives until the end of this full expression, so the pointer
        // stays valid during the call.
        return Fn<int (*)(const char*)>("LoadFile")(path.toUtf8().constData());
    }
    void* lib_ = nullptr;
};

QImage Plain(int w, int h, QRgb c)
{
    // A new QImage holds uninitialised pixels, so the fill is what makes the picture predictable.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

}  // namespace

// Looks the names up directly and calls nothing, so one absent export is reported by name and the
// loop goes on to the rest.
TEST_F(VexaimgTest, ExportsAllFunctionsByName)
{
    for (const char* name : {"LoadFile", "SaveFile", "Height", "Width", "getpixel", "channels", "imgcopyto",
                             "setpixel", "gray", "binary", "setto", "resize", "cut", "imgnot", "correct",
                             "rotate", "show", "match", "gethash", "drawline", "drawrectangle", "drawcircle",
                             "Release"})
        EXPECT_NE(dlsym(lib_, name), nullptr) << name;
}

TEST_F(VexaimgTest, UnknownHandlesAndNullPointersAreHarmless)
{
    const Pt a{0, 0}, b{3, 3};
    // Starts at a value match does not give here, so the -1 read back in the first round must have
    // been written by the library.
    float score = 7;
    char hash[64] = {};
    // 0 is what LoadFile returns on failure, so it stands for a load result used unchecked. For
    // such handles the size, channel and pixel queries answer -1, while calls that return a handle
    // or a success flag answer 0.
    for (const int h : {0, 12345678, -1}) {
        EXPECT_EQ(Fn<int (*)(int, const char*)>("SaveFile")(h, File("x.bmp").toUtf8().constData()), 0);
        EXPECT_EQ(Fn<int (*)(int)>("Height")(h), -1);
        EXPECT_EQ(Fn<int (*)(int)>("Width")(h), -1);
        EXPECT_EQ(Fn<int (*)(int)>("channels")(h), -1);
        EXPECT_EQ(Fn<int (*)(int, int, int)>("getpixel")(h, 0, 0), -1);
        EXPECT_EQ(Fn<int (*)(int, int, int, int)>("setpixel")(h, 0, 0, 0), 0);
        EXPECT_EQ(Fn<int (*)(int)>("imgcopyto")(h), 0);
        EXPECT_EQ(Fn<int (*)(int, int)>("gray")(h, 1), 0);
        EXPECT_EQ(Fn<int (*)(int, int, int)>("binary")(h, 128, 0), 0);
        EXPECT_EQ(Fn<int (*)(int, int, int, int, int)>("resize")(h, 5, 5, 1, 0), 0);
        EXPECT_EQ(Fn<int (*)(int, const Pt*, const Pt*, int)>("cut")(h, &a, &b, 1), 0);
        EXPECT_EQ(Fn<float (*)(int, int)>("correct")(h, 1), 0.0f);
        EXPECT_EQ(Fn<int (*)(int, float, float, int, int)>("rotate")(h, 30, 1, 1, 1), 0);
        Fn<void (*)(int, int)>("setto")(h, 0);
        Fn<void (*)(int)>("imgnot")(h);
        Fn<void (*)(int, const char*, int)>("show")(h, nullptr, 0);
        Fn<void (*)(int, int, Pt*, float*, int)>("match")(h, h, nullptr, &score, 0);
        EXPECT_EQ(score, -1.0f);
        Fn<void (*)(int, char*, int)>("gethash")(h, hash, 0);
        EXPECT_EQ(hash[0], 0);
        Fn<void (*)(int, const Pt*, const Pt*, int, int)>("drawline")(h, &a, &b, 255, 1);
        Fn<void (*)(int, const Pt*, int, int, int)>("drawcircle")(h, &a, 4, 255, 1);
        Fn<void (*)(int)>("Release")(h);
    }
    EXPECT_EQ(Fn<int (*)(const char*)>("LoadFile")(nullptr), 0);
    EXPECT_EQ(Fn<int (*)(const char*)>("LoadFile")(File("missing").toUtf8().constData()), 0);
    // From here on the handle is valid and the other arguments are bad, so a rejection can no
    // longer come from the handle lookup.
    const int h = LoadPicture(Plain(5, 5, qRgb(1, 2, 3)));
    ASSERT_NE(h, 0);
    EXPECT_EQ(Fn<int (*)(int, const Pt*, const Pt*, int)>("cut")(h, nullptr, &b, 0), 0);
    // The drawing calls return nothing, so the check is that the process survives them and the
    // picture still reports its width below.
    Fn<void (*)(int, const Pt*, const Pt*, int, int)>("drawline")(h, &a, nullptr, 255, 1);
    Fn<void (*)(int, const Pt*, const Pt*, int, int)>("drawline")(h, &a, &b, 255, -7);
    Fn<void (*)(int, const Pt*, const Pt*, int, int)>("drawrectangle")(h, &a, &b, 255, 1 << 30);
    Fn<void (*)(int, const Pt*, int, int, int)>("drawcircle")(h, &a, -4, 255, 1);
    Fn<void (*)(int, int, Pt*, float*, int)>("match")(h, h, nullptr, nullptr, 0);
    EXPECT_EQ(Fn<int (*)(int, int, int, int, int)>("resize")(h, 0, 5, 1, 0), h);  // unchanged
    EXPECT_EQ(Fn<int (*)(int)>("Width")(h), 5);
    // A refused in-place call hands back the same handle and not 0, so a caller that stores the
    // result does not lose its picture. The width is read again to show that 1e6 did not enlarge
    // the image.
    EXPECT_EQ(Fn<int (*)(int, float, float, int, int)>("rotate")(h, 10, 1e6f, 1, 0), h);
    EXPECT_EQ(Fn<int (*)(int)>("Width")(h), 5);
    Fn<void (*)(int)>("Release")(h);
    // Once released, the handle is as unknown as the made-up ones above.
    EXPECT_EQ(Fn<int (*)(int)>("Width")(h), -1);
}

// The last argument picks the mode: 1 leaves the source alone and returns a new handle, 0 changes
// the picture behind the handle and returns that same handle.
TEST_F(VexaimgTest, InPlaceCallsKeepTheHandleAndCopiesMakeNewOnes)
{
    const int h = LoadPicture(Plain(8, 6, qRgb(200, 100, 50)));
    ASSERT_NE(h, 0);
    auto gray = Fn<int (*)(int, int)>("gray");
    auto rotate = Fn<int (*)(int, float, float, int, int)>("rotate");
    // The copy has to come first, while h still has three channels; otherwise the next checks
    // could not tell a copy from an in-place change.
    const int copy = gray(h, 1);
    EXPECT_NE(copy, h);
    EXPECT_EQ(Fn<int (*)(int)>("channels")(h), 3);
    EXPECT_EQ(Fn<int (*)(int)>("channels")(copy), 1);
    EXPECT_EQ(gray(h, 0), h);
    EXPECT_EQ(Fn<int (*)(int)>("channels")(h), 1);
    // Clockwise quarter: width and height swap.
    EXPECT_EQ(rotate(copy, 90, 1, 1, 0), copy);
    EXPECT_EQ(Fn<int (*)(int)>("Width")(copy), 6);
    EXPECT_EQ(Fn<int (*)(int)>("Height")(copy), 8);
    Fn<void (*)(int)>("Release")(h);
    Fn<void (*)(int)>("Release")(copy);
}

TEST_F(VexaimgTest, SavedBmpHasTheFullHeaderAndExtensionlessFilesLoad)
{
    QImage img = Plain(5, 3, qRgb(10, 20, 30));
    // A single odd pixel in the top right corner shows up flipped rows or mirrored columns, which
    // a plain picture would hide.
    img.setPixel(4, 0, qRgb(250, 0, 0));
    const int h = LoadPicture(img, QStringLiteral("no_extension"));
    ASSERT_NE(h, 0);
    // Red sits in the lowest byte of a pixel value, so (250, 0, 0) reads as 250; with red in the
    // third byte it would be 0xFA0000.
    EXPECT_EQ(Fn<int (*)(int, int, int)>("getpixel")(h, 4, 0), 250);
    // The upper-case ending checks that the format is chosen without regard to case.
    const QString out = File(QStringLiteral("out.BMP"));
    ASSERT_EQ(Fn<int (*)(int, const char*)>("SaveFile")(h, out.toUtf8().constData()), 1);
    const QByteArray bytes = ReadFileBytes(out);
    // Compares whole files, padding included: a row of 5 pixels takes 15 bytes and is filled up to
    // 16.
    EXPECT_EQ(bytes, EncodeBmp24(img));  // image-size field included
    EXPECT_EQ(Fn<int (*)(int, const char*)>("SaveFile")(h, File("no/such/dir.bmp").toUtf8().constData()), 0);
    EXPECT_EQ(Fn<int (*)(int, const char*)>("SaveFile")(h, File("x.tif").toUtf8().constData()), 0);
    const QString jpg = File(QStringLiteral("out.jpg"));
    ASSERT_EQ(Fn<int (*)(int, const char*)>("SaveFile")(h, jpg.toUtf8().constData()), 1);
    const int back = Fn<int (*)(const char*)>("LoadFile")(jpg.toUtf8().constData());
    // JPEG is lossy, so the size is compared and not the pixels.
    EXPECT_EQ(Fn<int (*)(int)>("Width")(back), 5);
    Fn<void (*)(int)>("Release")(back);
    Fn<void (*)(int)>("Release")(h);
}

// The second corner is exclusive and the corners may come in either order. INT_MAX - INT_MIN does
// not fit an int, so the corners must be clamped before a width is computed from them.
TEST_F(VexaimgTest, CutClampsExtremeCornersToTheImage)
{
    const int h = LoadPicture(Plain(7, 5, qRgb(9, 9, 9)));
    ASSERT_NE(h, 0);
    auto cut = Fn<int (*)(int, const Pt*, const Pt*, int)>("cut");
    struct Case {
        const char* what;
        Pt a, b;
        int width, height;  // 0 x 0: nothing to cut
    };
    // On the 7 x 5 picture, (5,3) to INT_MAX clamps to (5,3)-(7,5), which is 2 x 2. For "all to
    // the left" both x values clamp to 0, and for "all below" both y values clamp to 5, so no area
    // is left.
    const Case cases[] = {
        {"whole int range", {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, 7, 5},
        {"swapped whole range", {INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}, 7, 5},
        {"left strip", {INT_MIN, INT_MIN}, {2, INT_MAX}, 2, 5},
        {"bottom-right corner", {5, 3}, {INT_MAX, INT_MAX}, 2, 2},
        {"all to the left", {INT_MIN, 0}, {-1, 5}, 0, 0},
        {"all below", {0, INT_MAX - 1}, {7, INT_MAX}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int piece = cut(h, &c.a, &c.b, 1);
        // An empty cut yields 0 and no handle, so there is nothing to measure or release.
        if (c.width == 0) {
            EXPECT_EQ(piece, 0);
            continue;
        }
        ASSERT_NE(piece, 0);
        EXPECT_EQ(Fn<int (*)(int)>("Width")(piece), c.width);
        EXPECT_EQ(Fn<int (*)(int)>("Height")(piece), c.height);
        Fn<void (*)(int)>("Release")(piece);
    }
    Fn<void (*)(int)>("Release")(h);
}

// Run only by the test below, in a process of its own: an image on huge pages still held when
// the process ends.
TEST_F(VexaimgTest, DISABLED_LargeRotatedImageHeldAtExit)
{
    const int h = LoadPicture(Plain(2000, 2000, qRgb(200, 200, 200)));
    ASSERT_NE(h, 0);
    ASSERT_EQ(Fn<int (*)(int, float, float, int, int)>("rotate")(h, 10, 1, 1, 0), h);
    // Left unreleased on purpose. The canvas grows to hold the turned picture: 2000 * (cos 10° +
    // sin 10°) is about 2317.
    EXPECT_GT(Fn<int (*)(int)>("Width")(h), 2000);
}

// Starts this same test program again with a filter for the one disabled test, because a crash
// during process exit can only be seen from outside.
TEST(VexaimgExitTest, ProcessHoldingALargeRotatedImageExitsCleanly)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=VexaimgTest.DISABLED_LargeRotatedImageHeldAtExit")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray output = child.readAllStandardOutput() + child.readAllStandardError();
    // A crash at exit comes after gtest has printed its results, so the output alone would not
    // reveal it.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // A filter that matches nothing also exits with 0, so this line proves that the test really
    // ran.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

namespace {
// One horizontal stretch of pixels; both first and last belong to it.
struct PixelRun {
    int row, first, last;
    bool operator==(const PixelRun&) const = default;
};
// Holds a pointer, so copies of the recorder made along the way still append to the same vector.
struct RunRecorder {
    std::vector<PixelRun>* runs;
    void operator()(int row, int first, int last) const { runs->push_back({row, first, last}); }
};
// Overlapping runs count twice, so comparing with an exact total also catches a pixel visited more
// than once.
long long PixelsIn(const std::vector<PixelRun>& runs)
{
    long long n = 0;
    for (const PixelRun& r : runs) n += r.last - r.first + 1;
    return n;
}
// Also rejects a run whose first lies after its last, which PixelsIn would count as zero or less.
bool AllInside(const std::vector<PixelRun>& runs, int cols, int rows)
{
    for (const PixelRun& r : runs)
        if (r.row < 0 || r.row >= rows || r.first < 0 || r.first > r.last || r.last >= cols) return false;
    return true;
}
}  // namespace

TEST(DrawRunsTest, ShapesFarBeyondATinyImageVisitOnlyItsPixels)
{
    constexpr int kSide = 8;
    struct Case {
        const char* what;
        bool circle;
        int a, b, c, d, thickness;  // circle: centre a, b and radius c; rectangle: corners
        long long pixels;           // pixels painted
    };
    // In the third case the rightmost point is 3 - INT_MAX + INT_MAX = 3. At that radius the curve
    // bends by far less than a pixel over 8 rows, so column 3 is painted once in each row.
    const Case cases[] = {
        {"huge filled circle covers the image", true, 4, 4, INT_MAX, 0, -1, kSide * kSide},
        {"huge circle outline misses the image", true, 4, 4, INT_MAX, 0, 1000, 0},
        {"far centre, edge down column 3", true, 3 - INT_MAX, 3, INT_MAX, 0, 1, kSide},
        {"filled rectangle over the whole int range", false, INT_MIN, INT_MIN, INT_MAX, INT_MAX, -1, kSide * kSide},
        {"outline around the whole int range", false, INT_MIN, INT_MIN, INT_MAX, INT_MAX, 1000, 0},
        {"outline with one edge on row 2", false, INT_MIN, 2, INT_MAX, INT_MAX, 1, kSide},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<PixelRun> runs;
        if (c.circle)
            drawspans::ForEachCircleRun(kSide, kSide, c.a, c.b, c.c, c.thickness, RunRecorder{&runs});
        else
            drawspans::ForEachRectangleRun(kSide, kSide, c.a, c.b, c.c, c.d, c.thickness, RunRecorder{&runs});
        EXPECT_TRUE(AllInside(runs, kSide, kSide));
        EXPECT_LE(runs.size(), 2u * kSide);  // at most two runs a row
        EXPECT_EQ(PixelsIn(runs), c.pixels);
    }
}

TEST(DrawRunsTest, SmallShapesHaveTheirExpectedPixels)
{
    // Outline of thickness 1 from (1,1) to (4,3): top and bottom rows whole, sides in between.
    std::vector<PixelRun> runs;
    // The corners are given in reverse, so they must be put in order first. The vector comparison
    // also fixes the order of runs: top to bottom, then left to right.
    drawspans::ForEachRectangleRun(6, 5, 4, 3, 1, 1, 1, RunRecorder{&runs});
    EXPECT_EQ(runs, (std::vector<PixelRun>{{1, 1, 4}, {2, 1, 1}, {2, 4, 4}, {3, 1, 4}}));
    // Thickness 3 grows the border by one pixel on each side of the line.
    runs.clear();
    // The lines at 2 and 7 widen to 1-3 and 6-8: an 8 x 8 square with a 2 x 2 hole at 4-5, 60
    // pixels in all.
    drawspans::ForEachRectangleRun(10, 10, 2, 2, 7, 7, 3, RunRecorder{&runs});
    EXPECT_EQ(PixelsIn(runs), 8 * 8 - 2 * 2);
    // Radius 2: rows of the filled disc 3, 5, 5, 5, 3 wide; the outline leaves the centre out.
    runs.clear();
    drawspans::ForEachCircleRun(9, 9, 4, 4, 2, -1, RunRecorder{&runs});
    EXPECT_EQ(runs, (std::vector<PixelRun>{{2, 3, 5}, {3, 2, 6}, {4, 2, 6}, {5, 2, 6}, {6, 3, 5}}));
    runs.clear();
    drawspans::ForEachCircleRun(9, 9, 4, 4, 2, 1, RunRecorder{&runs});
    for (const PixelRun& r : runs) EXPECT_FALSE(r.row == 4 && r.first <= 4 && r.last >= 4) << "centre painted";
    EXPECT_EQ(runs.front(), (PixelRun{2, 3, 5}));
    // A radius of 0 is one pixel.
    runs.clear();
    drawspans::ForEachCircleRun(9, 9, 4, 4, 0, 1, RunRecorder{&runs});
    EXPECT_EQ(runs, (std::vector<PixelRun>{{4, 4, 4}}));
}

TEST_F(VexaimgTest, DrawingWithExtremeArgumentsPaintsOnlyWhatLiesOnTheImage)
{
    const int h = LoadPicture(Plain(6, 6, qRgb(255, 255, 255)));
    ASSERT_NE(h, 0);
    auto getpixel = Fn<int (*)(int, int, int)>("getpixel");
    const Pt far1{INT_MIN, 2}, far2{INT_MAX, INT_MAX};
    Fn<void (*)(int, const Pt*, const Pt*, int, int)>("drawrectangle")(h, &far1, &far2, 0, 1);
    for (int x = 0; x < 6; ++x) EXPECT_EQ(getpixel(h, x, 2), 0) << x;  // the top edge
    EXPECT_EQ(getpixel(h, 3, 3), 0xFFFFFF);
    const Pt centre{INT_MIN, INT_MIN};
    // The offsets to (5,5) are each slightly over 2^31, so the sum of their squares passes 2^63
    // and would not fit a signed 64-bit integer. A wrapped sum could look smaller than the squared
    // radius and paint the picture.
    Fn<void (*)(int, const Pt*, int, int, int)>("drawcircle")(h, &centre, INT_MAX, 0x0000FF, -1);
    EXPECT_EQ(getpixel(h, 5, 5), 0xFFFFFF);  // about 0.41 of INT_MAX short of the corner
    const Pt near{3, 3};
    // Must follow the miss above, since this circle paints over the white pixels checked there.
    Fn<void (*)(int, const Pt*, int, int, int)>("drawcircle")(h, &near, INT_MAX, 0x0000FF, -1);
    EXPECT_EQ(getpixel(h, 0, 0), 0x0000FF);
    EXPECT_EQ(getpixel(h, 5, 5), 0x0000FF);
    Fn<void (*)(int)>("Release")(h);
}
