// The image library as a C library: loaded by name, every function tolerant of handles it does
// not know and of missing pointers.
#include "platform/bmp_codec.h"
#include "test_support.h"

#include <QFile>

#include <dlfcn.h>

#include <cstring>

namespace {

struct Pt {
    int x, y;
};

class VexaimgTest : public ProgramDirTest {
protected:
    void SetUp() override
    {
        ProgramDirTest::SetUp();
        // Never closed: the library and OpenCV's worker threads stay for the whole run.
        lib_ = dlopen(PELORA_VEXAIMG_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib_, nullptr) << dlerror();
    }
    template <typename F>
    F Fn(const char* name)
    {
        return reinterpret_cast<F>(dlsym(lib_, name));
    }
    int LoadPicture(const QImage& img, const QString& name = QStringLiteral("picture"))
    {
        const QString path = File(name);
        EXPECT_TRUE(WriteFileBytes(path, EncodeBmp24(img)));
        return Fn<int (*)(const char*)>("LoadFile")(path.toUtf8().constData());
    }
    void* lib_ = nullptr;
};

QImage Plain(int w, int h, QRgb c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

}  // namespace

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
    float score = 7;
    char hash[64] = {};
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
    const int h = LoadPicture(Plain(5, 5, qRgb(1, 2, 3)));
    ASSERT_NE(h, 0);
    EXPECT_EQ(Fn<int (*)(int, const Pt*, const Pt*, int)>("cut")(h, nullptr, &b, 0), 0);
    Fn<void (*)(int, const Pt*, const Pt*, int, int)>("drawline")(h, &a, nullptr, 255, 1);
    Fn<void (*)(int, const Pt*, const Pt*, int, int)>("drawline")(h, &a, &b, 255, -7);
    Fn<void (*)(int, const Pt*, const Pt*, int, int)>("drawrectangle")(h, &a, &b, 255, 1 << 30);
    Fn<void (*)(int, const Pt*, int, int, int)>("drawcircle")(h, &a, -4, 255, 1);
    Fn<void (*)(int, int, Pt*, float*, int)>("match")(h, h, nullptr, nullptr, 0);
    EXPECT_EQ(Fn<int (*)(int, int, int, int, int)>("resize")(h, 0, 5, 1, 0), h);  // unchanged
    EXPECT_EQ(Fn<int (*)(int)>("Width")(h), 5);
    EXPECT_EQ(Fn<int (*)(int, float, float, int, int)>("rotate")(h, 10, 1e6f, 1, 0), h);
    EXPECT_EQ(Fn<int (*)(int)>("Width")(h), 5);
    Fn<void (*)(int)>("Release")(h);
    EXPECT_EQ(Fn<int (*)(int)>("Width")(h), -1);
}

TEST_F(VexaimgTest, InPlaceCallsKeepTheHandleAndCopiesMakeNewOnes)
{
    const int h = LoadPicture(Plain(8, 6, qRgb(200, 100, 50)));
    ASSERT_NE(h, 0);
    auto gray = Fn<int (*)(int, int)>("gray");
    auto rotate = Fn<int (*)(int, float, float, int, int)>("rotate");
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
    img.setPixel(4, 0, qRgb(250, 0, 0));
    const int h = LoadPicture(img, QStringLiteral("no_extension"));
    ASSERT_NE(h, 0);
    EXPECT_EQ(Fn<int (*)(int, int, int)>("getpixel")(h, 4, 0), 250);
    const QString out = File(QStringLiteral("out.BMP"));
    ASSERT_EQ(Fn<int (*)(int, const char*)>("SaveFile")(h, out.toUtf8().constData()), 1);
    const QByteArray bytes = ReadFileBytes(out);
    EXPECT_EQ(bytes, EncodeBmp24(img));  // image-size field included
    EXPECT_EQ(Fn<int (*)(int, const char*)>("SaveFile")(h, File("no/such/dir.bmp").toUtf8().constData()), 0);
    EXPECT_EQ(Fn<int (*)(int, const char*)>("SaveFile")(h, File("x.tif").toUtf8().constData()), 0);
    const QString jpg = File(QStringLiteral("out.jpg"));
    ASSERT_EQ(Fn<int (*)(int, const char*)>("SaveFile")(h, jpg.toUtf8().constData()), 1);
    const int back = Fn<int (*)(const char*)>("LoadFile")(jpg.toUtf8().constData());
    EXPECT_EQ(Fn<int (*)(int)>("Width")(back), 5);
    Fn<void (*)(int)>("Release")(back);
    Fn<void (*)(int)>("Release")(h);
}
