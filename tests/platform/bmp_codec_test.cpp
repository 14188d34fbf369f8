#include "platform/bmp_codec.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <cstring>
#include <functional>

namespace {

QImage Pattern(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x * 40 % 256, y * 70 % 256, (x + y) * 13 % 256));
    return img;
}

void Put32(QByteArray& b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (8 * i));
}

}  // namespace

TEST(BmpCodecTest, WriterLayout)
{
    const QByteArray b = EncodeBmp24(Pattern(5, 3));
    const int rowBytes = 16;  // 5 * 3 = 15 padded to 16
    ASSERT_EQ(b.size(), 54 + rowBytes * 3);
    BmpInfo info;
    ASSERT_TRUE(ReadBmpInfo(b, &info));
    EXPECT_EQ(info.width, 5);
    EXPECT_EQ(info.height, 3);
    EXPECT_EQ(info.bitsPerPixel, 24);
    EXPECT_FALSE(info.topDown);
    EXPECT_EQ(info.dataOffset, 54u);
    quint32 imageSize;
    std::memcpy(&imageSize, b.constData() + 34, 4);
    EXPECT_EQ(imageSize, quint32(rowBytes * 3));
    // Bottom-up: the first stored row is the picture's last, in B, G, R order.
    const QRgb last = Pattern(5, 3).pixel(0, 2);
    EXPECT_EQ(uchar(b[54]), qBlue(last));
    EXPECT_EQ(uchar(b[55]), qGreen(last));
    EXPECT_EQ(uchar(b[56]), qRed(last));
}

TEST(BmpCodecTest, RoundTripKeepsEveryPixel)
{
    for (QSize s : {QSize(1, 1), QSize(2, 3), QSize(3, 2), QSize(4, 4), QSize(5, 1), QSize(7, 5), QSize(64, 33)}) {
        const QImage img = Pattern(s.width(), s.height());
        const QImage back = DecodeBmp(EncodeBmp24(img));
        ASSERT_EQ(back.size(), img.size());
        EXPECT_EQ(back, img) << s.width() << "x" << s.height();
    }
}

TEST(BmpCodecTest, ReadsEightOneAndThirtyTwoBitAndTopDown)
{
    // Qt writes 8-bit indexed, 1-bit mono and 32-bit files of its own: read them back.
    const QImage img = Pattern(9, 4);
    for (QImage::Format f : {QImage::Format_Indexed8, QImage::Format_Mono, QImage::Format_RGB32}) {
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        const QImage src = img.convertToFormat(f);
        ASSERT_TRUE(src.save(&buf, "BMP"));
        const QImage back = DecodeBmp(bytes);
        ASSERT_FALSE(back.isNull()) << f;
        EXPECT_EQ(back, src.convertToFormat(QImage::Format_RGB32)) << f;
    }
    QByteArray b = EncodeBmp24(img);
    Put32(b, 22, quint32(-4));  // negative height: top-down rows
    const QImage flipped = DecodeBmp(b);
    ASSERT_FALSE(flipped.isNull());
    EXPECT_EQ(flipped, img.mirrored(false, true));
}

TEST(BmpCodecTest, RejectsBadInput)
{
    const QByteArray good = EncodeBmp24(Pattern(4, 4));
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> spoil;
    };
    const Case cases[] = {
        {"empty", [](QByteArray& b) { b.clear(); }},
        {"garbage", [](QByteArray& b) { b = QByteArray(100, 'x'); }},
        {"truncated header", [](QByteArray& b) { b.truncate(40); }},
        {"truncated pixels", [](QByteArray& b) { b.chop(1); }},
        {"height 0", [](QByteArray& b) { Put32(b, 22, 0); }},
        {"width 0", [](QByteArray& b) { Put32(b, 18, 0); }},
        {"negative width", [](QByteArray& b) { Put32(b, 18, quint32(-4)); }},
        {"huge side", [](QByteArray& b) { Put32(b, 18, 40000); }},
        {"huge area", [](QByteArray& b) { Put32(b, 18, 29000); Put32(b, 22, 29000); }},
        {"lying height", [](QByteArray& b) { Put32(b, 22, 5); }},
        {"offset past end", [](QByteArray& b) { Put32(b, 10, 1000); }},
        {"offset inside header", [](QByteArray& b) { Put32(b, 10, 20); }},
        {"16 bits", [](QByteArray& b) { b[28] = 16; }},
        {"RLE", [](QByteArray& b) { Put32(b, 30, 1); }},
        {"bad magic", [](QByteArray& b) { b[0] = 'X'; }},
    };
    for (const Case& c : cases) {
        QByteArray b = good;
        c.spoil(b);
        EXPECT_TRUE(DecodeBmp(b).isNull()) << c.what;
        int w = -1, h = -1;
        EXPECT_FALSE(BmpSize(b, &w, &h)) << c.what;
    }
}

namespace {
// A 1 x 1 32-bit BI_BITFIELDS file with the given information header size and the usual masks
// at offset 54, in a buffer padded to 128 bytes. The pixel follows the header (and the masks,
// when they come after a 40-byte header); a header of 41 to 51 bytes leaves it on the masks.
QByteArray BitfieldsBuffer(quint32 headerSize, qsizetype* length)
{
    QByteArray b(128, '\0');
    b[0] = 'B';
    b[1] = 'M';
    const quint32 offset = 14 + headerSize + (headerSize == 40 ? 12 : 0);
    Put32(b, 10, offset);
    Put32(b, 14, headerSize);
    Put32(b, 18, 1);
    Put32(b, 22, 1);
    b[26] = 1;
    b[28] = 32;
    Put32(b, 30, 3);
    Put32(b, 54, 0x00FF0000u);
    Put32(b, 58, 0x0000FF00u);
    Put32(b, 62, 0x000000FFu);
    if (offset >= 66) Put32(b, int(offset), 0x00123456u);
    *length = offset + 4;
    return b;
}
}  // namespace

TEST(BmpCodecTest, BitfieldsMasksOnlyAfterOrInsideTheHeader)
{
    struct Case {
        quint32 headerSize;
        bool read;
    };
    // 41 to 51 bytes cut the masks: they would be read past the header, or past the end.
    const Case cases[] = {{40, true}, {41, false}, {44, false}, {51, false}, {52, true}, {56, true}, {108, true}};
    for (const Case& c : cases) {
        qsizetype length = 0;
        const QByteArray buffer = BitfieldsBuffer(c.headerSize, &length);
        // The file ends at its pixel; the masks in the padding beyond are not part of it.
        const QByteArray file = QByteArray::fromRawData(buffer.constData(), length);
        const QImage image = DecodeBmp(file);
        EXPECT_EQ(!image.isNull(), c.read) << "header " << c.headerSize << ", " << length << " bytes";
        if (c.read && !image.isNull()) EXPECT_EQ(image.pixel(0, 0), qRgb(0x12, 0x34, 0x56));
    }
}
