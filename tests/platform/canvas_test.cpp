#include "platform/bmp_codec.h"
#include "platform/canvas.h"
#include "platform/colour.h"

#include <gtest/gtest.h>

namespace {

QImage Filled(int w, int h, QRgb c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

}  // namespace

TEST(CanvasTest, ResizeKeepsTheTopLeftAndFillsTheNewAreaWhite)
{
    Canvas canvas(nullptr, Qt::gray);  // hidden: never shown, still sized and snapshotted
    canvas.resize(4, 3);
    canvas.DrawPicture(Filled(4, 3, qRgb(10, 20, 30)), 0, 0);
    canvas.resize(6, 5);
    const QImage img = DecodeBmp(canvas.Snapshot());
    ASSERT_EQ(img.size(), QSize(6, 5));
    EXPECT_EQ(img.pixel(3, 2), qRgb(10, 20, 30));
    EXPECT_EQ(img.pixel(5, 4), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(4, 0), qRgb(255, 255, 255));
    canvas.Clear();
    EXPECT_EQ(canvas.Image().pixel(0, 0), QColor(Qt::gray).rgb());
}

TEST(CanvasTest, DrawsAtAPositionStretchedAndWithATransparentColour)
{
    Canvas canvas;
    canvas.resize(8, 8);
    canvas.Clear();
    // Placed and clipped at the canvas edge.
    canvas.DrawPicture(Filled(4, 4, qRgb(255, 0, 0)), 6, 6);
    EXPECT_EQ(canvas.Image().pixel(7, 7), qRgb(255, 0, 0));
    EXPECT_EQ(canvas.Image().pixel(5, 5), qRgb(255, 255, 255));
    // Stretched over the whole canvas.
    canvas.DrawPicture(Filled(1, 1, qRgb(0, 0, 255)), 0, 0, 8, 8);
    EXPECT_EQ(canvas.Image().pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(canvas.Image().pixel(7, 7), qRgb(0, 0, 255));
    // Pure red (0x000000FF as 0x00BBGGRR) is transparent: the blue stays, green is drawn.
    QImage two(2, 1, QImage::Format_RGB32);
    two.setPixel(0, 0, qRgb(255, 0, 0));
    two.setPixel(1, 0, qRgb(0, 255, 0));
    canvas.DrawPicture(two, 0, 0, -1, -1, RgbToBgr(qRgb(255, 0, 0)));
    EXPECT_EQ(canvas.Image().pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(canvas.Image().pixel(1, 0), qRgb(0, 255, 0));
}

TEST(CanvasTest, BadPicturesAndHugeStretchesDrawNothing)
{
    Canvas canvas;
    canvas.resize(4, 4);
    canvas.Clear();
    EXPECT_FALSE(canvas.DrawPictureBytes(QByteArray("garbage"), 0, 0));
    canvas.DrawPicture(QImage(), 0, 0);
    canvas.DrawPicture(Filled(2, 2, qRgb(0, 0, 0)), 0, 0, 200000, 200000);
    canvas.DrawPicture(Filled(2, 2, qRgb(0, 0, 0)), 0, 0, 29000, 29000);
    EXPECT_EQ(canvas.Image().pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_TRUE(canvas.DrawPictureBytes(EncodeBmp24(Filled(2, 2, qRgb(1, 2, 3))), 1, 1));
    EXPECT_EQ(canvas.Image().pixel(2, 2), qRgb(1, 2, 3));
}
