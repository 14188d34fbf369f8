/*
 * Runs the BMP-to-JPEG, BMP-to-BMP and BMP-to-PNG converters on files in the fixture's program
 * directory and checks the return code, the bytes written and what is left in the folder. Sources
 * start from a small colour picture, encoded by the program's own encoder, by Qt or by hand. They
 * are stored under one fixed name, so a new source takes the place of the last. Results are
 * decoded again through Qt or turbojpeg, or compared byte for byte. Some failure tests count
 * folder entries, so a file added to such a test changes its expected number.
 */
#include "platform/image_converter.h"

#include "platform/bmp_codec.h"
#include "test_support.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// Smooth colours with an odd width, so BMP rows carry padding.
QImage Fixture(int w = 37, int h = 23)
{
    // At the default size no channel leaves 0..255: the last pixel (36, 22) gives red 216, green
    // 220, blue 255 - 108 - 44 = 103. A much larger size would wrap around, since qRgb keeps only
    // the low 8 bits. 37 pixels of 3 bytes are 111, so a 24-bit row carries one padding byte.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x * 6, y * 10, 255 - x * 3 - y * 2));
    return img;
}

QByteArray QtBmp(const QImage& img, QImage::Format format)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    // The pixel format picks the file kind: Qt's BMP writer stores Indexed8 as 8-bit and Mono as
    // 1-bit, both with a palette.
    img.convertToFormat(format).save(&buf, "BMP");
    return bytes;
}

// A 32-bit BI_RGB file, bottom-up, B, G, R and a zero byte per pixel.
QByteArray Bmp32(const QImage& img)
{
    // Borrows the 14-byte file header and the 40-byte info header of a one-pixel file, then
    // patches the fields that differ. The pixel itself is cut off, so its unset colour does not
    // matter.
    QByteArray b = EncodeBmp24(QImage(1, 1, QImage::Format_RGB32)).left(54);
    const int w = img.width(), h = img.height();
    // memcpy, because offsets such as 2 and 18 are not aligned for a 32-bit store.
    const auto put = [&b](int at, quint32 v) { memcpy(b.data() + at, &v, 4); };
    // File size: 54 + 4 * 37 * 23 = 3458 for the default picture. It must agree with the bytes
    // appended below.
    put(2, 54 + 4 * w * h);
    put(18, w);
    put(22, h);
    // Low byte of the 16-bit bit count; the high byte is already zero from the 24 written there.
    b[28] = 32;
    put(34, 4 * w * h);
    // The height written above is positive, which in a BMP means the bottom row comes first. Four
    // bytes per pixel always fill whole 32-bit words, so these rows need no padding.
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            const QRgb c = img.pixel(x, y);
            b.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c))).append('\0');
        }
    return b;
}

// Largest and mean difference of any channel between two images of the same size.
int MaxChannelError(const QImage& a, const QImage& b, double* mean = nullptr)
{
    // The loops follow a's size, so b must be at least as large; callers check the sizes first
    // where a decoder produced one of the images.
    int worst = 0;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) {
                worst = std::max(worst, std::abs(d));
                sum += std::abs(d);
            }
        }
    if (mean) *mean = sum / (3.0 * a.width() * a.height());
    return worst;
}

double MeanChannelError(const QImage& a, const QImage& b)
{
    double mean = 0;
    MaxChannelError(a, b, &mean);
    return mean;
}

quint32 BigEndian32(const QByteArray& b, int at)
{
    // The uchar casts keep bytes from 0x80 up from being sign-extended into the higher ones. Bytes
    // 00 00 00 25 give 37.
    return (quint32(uchar(b[at])) << 24) | (quint32(uchar(b[at + 1])) << 16) |
           (quint32(uchar(b[at + 2])) << 8) | quint32(uchar(b[at + 3]));
}

// The flag is set in the constructor because gtest runs that before SetUp, so the base fixture's
// SetUp already sees it.
class ImageConverterTest : public ProgramDirTest {
protected:
    // The tests count the files of the program directory: start it empty.
    ImageConverterTest() { notFirstRun_ = false; }

    // The source is named like the save's temporary file: no picture extension.
    QString Source(const QByteArray& bytes)
    {
        // The name is fixed, so a second call changes what the path from the first one refers to.
        const QString path = File(QStringLiteral("photo.tem"));
        // EXPECT rather than ASSERT: an ASSERT returns without a value, which a function returning
        // QString cannot do.
        EXPECT_TRUE(WriteFileBytes(path, bytes));
        return path;
    }
    QStringList FolderEntries(const QString& folder) const
    {
        // Hidden files are listed as well, so a leftover temporary file with a leading dot is
        // counted too.
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

}  // namespace

TEST_F(ImageConverterTest, JpegDecodesCloseToTheSourceAtEveryQuality)
{
    const QImage img = Fixture();
    const QString src = Source(EncodeBmp24(img));
    qint64 previousSize = 0;
    // The qualities must rise, since each file is compared in size with the one before it.
    for (int quality : {10, 70, 100}) {
        const QString out = File(QStringLiteral("q%1.jpg").arg(quality));
        ASSERT_EQ(ConvertBmpToJpeg(src, out, quality), kConvertOk) << quality;
        const QByteArray jpeg = ReadFileBytes(out);
        tjhandle tj = tjInitDecompress();
        int w = 0, h = 0, sub = 0, colour = 0;
        // Reads the size from the JPEG header with turbojpeg itself, apart from the full decode by
        // Qt below.
        ASSERT_EQ(tjDecompressHeader3(tj, reinterpret_cast<const uchar*>(jpeg.constData()),
                                      jpeg.size(), &w, &h, &sub, &colour), 0);
        tjDestroy(tj);
        EXPECT_EQ(QSize(w, h), img.size());
        const QImage back = QImage::fromData(jpeg, "JPG");
        ASSERT_EQ(back.size(), img.size());
        // Only quality 100 is held to a pixel bound, 12 per channel; the lower ones are checked
        // for size alone.
        if (quality == 100) {
            EXPECT_LE(MaxChannelError(back, img), 12);
        }
        EXPECT_GT(jpeg.size(), previousSize) << "higher quality, larger file";
        previousSize = jpeg.size();
    }
}

TEST_F(ImageConverterTest, JpegQualityIsClampedToTenToHundred)
{
    const QString src = Source(EncodeBmp24(Fixture()));
    // Clamping is seen from outside: 5 must give the very bytes of 10, and 500 those of 100. This
    // relies on the same input and quality producing the same file each time.
    ASSERT_EQ(ConvertBmpToJpeg(src, File("q5.jpg"), 5), kConvertOk);
    ASSERT_EQ(ConvertBmpToJpeg(src, File("q10.jpg"), 10), kConvertOk);
    ASSERT_EQ(ConvertBmpToJpeg(src, File("q500.jpg"), 500), kConvertOk);
    ASSERT_EQ(ConvertBmpToJpeg(src, File("q100.jpg"), 100), kConvertOk);
    EXPECT_EQ(ReadFileBytes(File("q5.jpg")), ReadFileBytes(File("q10.jpg")));
    EXPECT_EQ(ReadFileBytes(File("q500.jpg")), ReadFileBytes(File("q100.jpg")));
}

TEST_F(ImageConverterTest, PngIsEightBitRgbWithEveryPixelKept)
{
    const QImage img = Fixture();
    ASSERT_EQ(ConvertBmpToPng24(Source(EncodeBmp24(img)), File("out.png")), kConvertOk);
    const QByteArray png = ReadFileBytes(File("out.png"));
    // 33 bytes are the 8-byte signature plus the whole IHDR chunk: length 4, type 4, data 13,
    // checksum 4. The fixed offsets read below all lie inside it.
    ASSERT_GT(png.size(), 33);
    EXPECT_EQ(png.left(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.mid(12, 4), QByteArray("IHDR"));
    EXPECT_EQ(BigEndian32(png, 16), quint32(img.width()));
    EXPECT_EQ(BigEndian32(png, 20), quint32(img.height()));
    EXPECT_EQ(int(png[24]), 8) << "bit depth";
    EXPECT_EQ(int(png[25]), 2) << "colour type RGB";
    // QImage equality also looks at the format, so the decoded picture is brought to the fixture's
    // RGB32 first.
    EXPECT_EQ(QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32), img);
}

TEST_F(ImageConverterTest, BmpOfOurOwnLayoutIsCopiedUnchanged)
{
    const QByteArray bytes = EncodeBmp24(Fixture());
    ASSERT_EQ(ConvertBmpToBmp(Source(bytes), File("out.bmp")), kConvertOk);
    // Comparing whole files covers the headers and the row padding, not just the pixels.
    EXPECT_EQ(ReadFileBytes(File("out.bmp")), bytes);
}

// Other BMP kinds are read too: palette, 32-bit and top-down files give the same picture, and
// the BMP target is always in the program's 24-bit layout.
TEST_F(ImageConverterTest, EveryReadableBmpKindConverts)
{
    const QImage img = Fixture();
    // The encoder stores the bottom row first. Flipping the picture vertically puts its top row
    // first in the file, and the height of -23 written at offset 22 then declares that order, so a
    // reader gets the unflipped picture.
    QByteArray topDown = EncodeBmp24(img.mirrored(false, true));
    const qint32 negative = -img.height();
    memcpy(topDown.data() + 22, &negative, 4);
    struct Kind {
        const char* what;
        QByteArray bytes;
        // What the file really holds: for the palette kinds that is the picture after Qt reduced
        // its colours, not the original.
        QImage expected;
    } kinds[] = {
        {"8-bit", QtBmp(img, QImage::Format_Indexed8), img.convertToFormat(QImage::Format_Indexed8)},
        {"1-bit", QtBmp(img, QImage::Format_Mono), img.convertToFormat(QImage::Format_Mono)},
        {"32-bit", Bmp32(img), img},
        {"top-down", topDown, img},
    };
    for (const Kind& k : kinds) {
        const QImage expected = k.expected.convertToFormat(QImage::Format_RGB32);
        const QString src = Source(k.bytes);
        // The converters refuse a target that already exists, so the last kind's results must go
        // before the next round.
        QFile::remove(File("k.bmp"));
        QFile::remove(File("k.png"));
        QFile::remove(File("k.jpg"));
        ASSERT_EQ(ConvertBmpToBmp(src, File("k.bmp")), kConvertOk) << k.what;
        const QByteArray bmp = ReadFileBytes(File("k.bmp"));
        EXPECT_EQ(bmp, EncodeBmp24(expected)) << k.what;
        ASSERT_EQ(ConvertBmpToPng24(src, File("k.png")), kConvertOk) << k.what;
        EXPECT_EQ(QImage::fromData(ReadFileBytes(File("k.png")), "PNG").convertToFormat(QImage::Format_RGB32),
                  expected)
            << k.what;
        ASSERT_EQ(ConvertBmpToJpeg(src, File("k.jpg"), 100), kConvertOk) << k.what;
        const QImage jpeg = QImage::fromData(ReadFileBytes(File("k.jpg")), "JPG");
        ASSERT_EQ(jpeg.size(), img.size()) << k.what;
        EXPECT_LE(MeanChannelError(jpeg, expected), 20.0) << k.what;  // dithered palettes ring
    }
}

TEST_F(ImageConverterTest, UnreadableSourcesGiveCodeThreeAndWriteNothing)
{
    QByteArray png;
    {
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        Fixture().save(&buf, "PNG");
    }
    QByteArray truncated = EncodeBmp24(Fixture());
    // The header still promises 54 + 112 * 23 = 2630 bytes, but only 2620 are there.
    truncated.chop(10);
    struct Case {
        const char* what;
        QByteArray bytes;
    } cases[] = {{"empty", {}}, {"text", "not a picture"}, {"png", png}, {"truncated", truncated}};
    // A folder of its own, so the source file is not among the entries counted at the end.
    const QString out = QDir(Dir()).filePath("out");
    QDir().mkpath(out);
    for (const Case& c : cases) {
        const QString src = Source(c.bytes);
        EXPECT_EQ(ConvertBmpToJpeg(src, out + "/a.jpg", 80), kConvertSourceUnreadable) << c.what;
        EXPECT_EQ(ConvertBmpToBmp(src, out + "/a.bmp"), kConvertSourceUnreadable) << c.what;
        EXPECT_EQ(ConvertBmpToPng24(src, out + "/a.png"), kConvertSourceUnreadable) << c.what;
    }
    EXPECT_EQ(ConvertBmpToJpeg(File("missing"), out + "/a.jpg", 80), kConvertSourceUnreadable);
    EXPECT_TRUE(FolderEntries(out).isEmpty());
}

TEST_F(ImageConverterTest, UnwritableTargetsGiveCodeFourAndLeaveNoFile)
{
    const QString src = Source(EncodeBmp24(Fixture()));
    ASSERT_TRUE(WriteFileBytes(File("plainfile"), "x"));
    // Two ways for the parent to be no folder: it does not exist, or it is a plain file.
    const QString targets[] = {File("no-such-folder/a"), File("plainfile/a")};
    for (const QString& base : targets) {
        EXPECT_EQ(ConvertBmpToJpeg(src, base + ".jpg", 80), kConvertTargetUnwritable) << base.toStdString();
        EXPECT_EQ(ConvertBmpToBmp(src, base + ".bmp"), kConvertTargetUnwritable) << base.toStdString();
        EXPECT_EQ(ConvertBmpToPng24(src, base + ".png"), kConvertTargetUnwritable) << base.toStdString();
    }
    // An existing file of the target's name is never replaced.
    ASSERT_TRUE(WriteFileBytes(File("taken.jpg"), "earlier picture"));
    EXPECT_EQ(ConvertBmpToJpeg(src, File("taken.jpg"), 80), kConvertTargetUnwritable);
    EXPECT_EQ(ReadFileBytes(File("taken.jpg")), QByteArray("earlier picture"));
    // The three are photo.tem, plainfile and taken.jpg; a fourth would be a partial or temporary
    // file left by a refused conversion.
    EXPECT_EQ(FolderEntries(Dir()).size(), 3) << FolderEntries(Dir()).join(' ').toStdString();
}

TEST_F(ImageConverterTest, SavedFilesGetTheModeOfAnOrdinaryNewFile)
{
    // The umask belongs to the whole process. Only EXPECT checks stand between here and its
    // restoring, since a failed ASSERT would return early and leave 027 to later tests.
    const mode_t mask = ::umask(027);
    const QString src = Source(EncodeBmp24(Fixture()));
    const auto modeOf = [](const QString& path) {
        struct stat info {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
        // Drops the file type and keeps the permission and special bits.
        return info.st_mode & 07777;
    };
    EXPECT_EQ(ConvertBmpToJpeg(src, File("m.jpg"), 80), kConvertOk);
    EXPECT_EQ(ConvertBmpToBmp(src, File("m.bmp")), kConvertOk);
    EXPECT_EQ(ConvertBmpToPng24(src, File("m.png")), kConvertOk);
    ::umask(mask);
    // 0666 less the mask 027 is 0640. A file still carrying the 0600 that mkstemp gives would fail
    // here.
    for (const char* name : {"m.jpg", "m.bmp", "m.png"}) EXPECT_EQ(modeOf(File(name)), 0640u) << name;
}

TEST_F(ImageConverterTest, ReadOnlyFolderGivesCodeFour)
{
    const QString src = Source(EncodeBmp24(Fixture()));
    const QString folder = File("locked");
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        // A read-only mount stops root too, which permission bits would not.
        const ReadOnlyMount lock(folder, ReadOnlyMount::Empty);
        if (!lock.mounted()) GTEST_SKIP() << lock.why().toStdString();
        EXPECT_EQ(ConvertBmpToPng24(src, folder + "/a.png"), kConvertTargetUnwritable);
        EXPECT_TRUE(FolderEntries(folder).isEmpty());
    }
    // Looks again once the lock object is gone, in case something was left in the folder beneath
    // the mount.
    EXPECT_TRUE(FolderEntries(folder).isEmpty());
}
