#include "platform/bmp_codec.h"
#include "platform/canvas.h"
#include "platform/colour.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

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

TEST(CanvasTest, SnapshotFollowsEveryChange)
{
    Canvas canvas;
    canvas.SetPicture(Filled(5, 4, qRgb(10, 20, 30)));
    const QByteArray first = canvas.Snapshot();
    EXPECT_EQ(DecodeBmp(first), Filled(5, 4, qRgb(10, 20, 30)));
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"clear", [&] { canvas.Clear(); }},
        {"draw", [&] { canvas.DrawPicture(Filled(2, 2, qRgb(1, 2, 3)), 1, 1); }},
        {"line", [&] { canvas.DrawLine(0, 0, 4, 3, Qt::red); }},
        {"text", [&] { canvas.DrawText(0, 0, QStringLiteral("x")); }},
        {"resize", [&] { canvas.resize(7, 4); }},
        {"scan lines", [&] {
             canvas.MutableImage().setPixel(0, 0, qRgb(9, 9, 9));
             canvas.Changed();
         }},
        {"written after a snapshot", [&] {
             QImage& image = canvas.MutableImage();
             (void)canvas.Snapshot();
             image.setPixel(1, 0, qRgb(8, 8, 8));
             canvas.Changed();
         }},
        {"new picture", [&] { canvas.SetPicture(Filled(3, 3, qRgb(50, 60, 70))); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        (void)canvas.Snapshot();
        change();
        EXPECT_EQ(DecodeBmp(canvas.Snapshot()), canvas.Image());
    }
}

TEST(CanvasTest, SetPictureSharesUntilEitherSideChanges)
{
    const QImage picture = Filled(6, 4, qRgb(40, 50, 60));
    Canvas canvas;
    canvas.SetPicture(picture);
    EXPECT_EQ(canvas.size(), QSize(6, 4));
    EXPECT_EQ(canvas.Image().constBits(), picture.constBits());
    canvas.DrawPicture(Filled(2, 2, qRgb(0, 0, 0)), 0, 0);
    EXPECT_EQ(picture, Filled(6, 4, qRgb(40, 50, 60)));
    EXPECT_EQ(canvas.Image().pixel(1, 1), qRgb(0, 0, 0));
    // A read-only view into another image is copied before the canvas writes.
    const QImage page = Filled(10, 10, qRgb(1, 1, 1));
    canvas.SetPicture(QImage(page.constScanLine(2) + 8, 4, 4, page.bytesPerLine(), QImage::Format_RGB32));
    canvas.Clear();
    EXPECT_EQ(page, Filled(10, 10, qRgb(1, 1, 1)));
}

TEST(CanvasTest, SnapshotsOfSeveralCanvasesMatchTheirOwn)
{
    std::vector<std::unique_ptr<Canvas>> canvases;
    QList<const Canvas*> all;
    for (int i = 0; i < 5; ++i) {
        canvases.push_back(std::make_unique<Canvas>());
        canvases.back()->SetPicture(Filled(3 + i, 2 + i, qRgb(10 * i, 20, 30)));
        all.append(canvases.back().get());
    }
    (void)canvases[2]->Snapshot();  // one already taken
    const QList<QByteArray> snapshots = Canvas::Snapshots(all);
    ASSERT_EQ(snapshots.size(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(DecodeBmp(snapshots[i]), canvases[size_t(i)]->Image()) << i;
    EXPECT_TRUE(Canvas::Snapshots({}).isEmpty());
}
