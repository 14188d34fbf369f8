/*
 * Keeps an RGB32 image matched to the widget's size, draws into it and paints the exposed parts of
 * the widget from it. Drawing calls such as DrawLine first fit the image to the widget, then alter
 * it and end in Changed, which drops the cached BMP bytes and schedules a repaint. Snapshot and
 * Snapshots encode the image only when that cache is empty. Mouse events leave as signals with
 * positions rounded to whole pixels.
 */
#include "platform/canvas.h"

#include "platform/bmp_codec.h"
#include "platform/colour.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <thread>
#include <vector>

Canvas::Canvas(QWidget* parent, QColor ground) : QWidget(parent), ground_(ground)
{
    // Qt then skips erasing the background, which holds because paintEvent covers the exposed area
    // from the image.
    setAttribute(Qt::WA_OpaquePaintEvent);
    FitImageToWidget();
}

// Only records the colour; the pixels change at the next Clear.
void Canvas::SetGround(QColor ground)
{
    ground_ = ground;
}

void Canvas::Clear()
{
    FitImageToWidget();
    image_.fill(ground_);
    Changed();
}

void Canvas::SetPicture(const QImage& picture)
{
    if (picture.isNull()) return;
    // The image first, so that the resize finds it at the new size.
    image_ = picture.format() == QImage::Format_RGB32 ? picture : picture.convertToFormat(QImage::Format_RGB32);
    // The resize event finds the sizes equal and leaves the image alone. Changed is still needed,
    // as a picture of the old size causes no resize event.
    resize(image_.size());
    Changed();
}

// Must follow every change to the pixels, or Snapshot would return the old bytes. FitImageToWidget
// is const and clears the cache itself.
void Canvas::Changed()
{
    snapshot_.clear();
    update();
}

// Called before drawing as well as on resize, because Qt holds back the resize event of a hidden
// widget. The overlap stays at the top left, new area is white, and what a smaller size cuts off
// is lost.
void Canvas::FitImageToWidget() const
{
    const int w = std::max(0, width()), h = std::max(0, height());
    if (image_.width() == w && image_.height() == h && !image_.isNull()) return;
    snapshot_.clear();
    // A widget without area still gets one pixel, since a null image can be neither painted on nor
    // encoded.
    QImage next(std::max(1, w), std::max(1, h), QImage::Format_RGB32);
    next.fill(Qt::white);
    if (!image_.isNull()) {
        const int cw = std::min(image_.width(), next.width()), ch = std::min(image_.height(), next.height());
        for (int y = 0; y < ch; ++y)
            std::copy_n(reinterpret_cast<const QRgb*>(image_.constScanLine(y)), cw,
                        reinterpret_cast<QRgb*>(next.scanLine(y)));
    }
    image_ = std::move(next);
}

void Canvas::resizeEvent(QResizeEvent*)
{
    FitImageToWidget();
}

void Canvas::DrawPicture(const QImage& picture, int x, int y, int w, int h,
                         std::optional<int> transparentBgr)
{
    if (picture.isNull()) return;
    // A stretch larger than any picture we accept is refused rather than allocated.
    if (w > kMaxBmpSide || h > kMaxBmpSide || qint64(w) * h > kMaxBmpPixels) return;
    FitImageToWidget();
    QImage src = picture;
    // A width or height of zero or less draws the picture at its own size.
    if (w > 0 && h > 0 && (w != picture.width() || h != picture.height()))
        src = picture.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (src.isNull()) return;
    if (src.format() != QImage::Format_RGB32) src = src.convertToFormat(QImage::Format_RGB32);
    // Clips to the canvas: a picture 50 wide at x = -10 gives a target from 0, 40 wide, and sx =
    // 10 skips the hidden columns.
    const QRect target = QRect(x, y, src.width(), src.height()) & image_.rect();
    if (target.isEmpty()) return;
    const int sx = target.x() - x, sy = target.y() - y;
    for (int row = 0; row < target.height(); ++row) {
        const auto* s = reinterpret_cast<const QRgb*>(src.constScanLine(sy + row)) + sx;
        auto* d = reinterpret_cast<QRgb*>(image_.scanLine(target.y() + row)) + target.x();
        if (transparentBgr)
            CopyRowExceptKey(d, s, target.width(), BgrToRgb(*transparentBgr));
        else
            std::copy_n(s, target.width(), d);
    }
    Changed();
}

// True means the bytes were decoded; DrawPicture may still draw nothing, for instance when the
// target lies off the canvas.
bool Canvas::DrawPictureBytes(const QByteArray& bytes, int x, int y, int w, int h,
                              std::optional<int> transparentBgr)
{
    const QImage img = DecodeBmp(bytes);
    if (img.isNull()) return false;
    DrawPicture(img, x, y, w, h, transparentBgr);
    return true;
}

void Canvas::DrawLine(int x1, int y1, int x2, int y2, QColor colour, int width)
{
    FitImageToWidget();
    QPainter p(&image_);
    p.setPen(QPen(colour, width));
    p.drawLine(x1, y1, x2, y2);
    // The painter is still open here, which works because update() only queues the repaint.
    Changed();
}

void Canvas::DrawText(int x, int y, const QString& text, int angleTenths, const QFont& font, QColor colour)
{
    FitImageToWidget();
    QPainter p(&image_);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font);
    p.setPen(colour);
    p.translate(x, y);
    // QPainter turns clockwise for positive angles, so 900 gives -90 and the text runs upwards.
    // Translating first makes (x, y) the pivot.
    if (angleTenths != 0) p.rotate(-angleTenths / 10.0);
    // drawText places the baseline; adding the ascent puts the top of the text at y.
    p.drawText(0, QFontMetrics(font).ascent(), text);
    Changed();
}

int Canvas::TextWidth(const QString& text, const QFont& font)
{
    return QFontMetrics(font).horizontalAdvance(text);
}

QList<QByteArray> Canvas::Snapshots(const QList<const Canvas*>& canvases)
{
    // Widgets are sized on this thread; only the encoding of the images runs beside it.
    std::vector<QImage> images;
    for (const Canvas* c : canvases) {
        c->FitImageToWidget();
        // A null image marks a canvas whose cached bytes are still current.
        images.push_back(c->snapshot_.isEmpty() ? c->image_ : QImage());
    }
    std::vector<QByteArray> encoded(images.size());
    std::vector<std::thread> workers;
    // Each worker writes only its own element, and neither vector grows while they run, so no lock
    // is needed. The first image is encoded on the calling thread.
    for (size_t i = 1; i < images.size(); ++i)
        if (!images[i].isNull()) workers.emplace_back([&, i] { encoded[i] = EncodeBmp24(images[i]); });
    if (!images.empty() && !images[0].isNull()) encoded[0] = EncodeBmp24(images[0]);
    for (std::thread& w : workers) w.join();
    QList<QByteArray> out;
    for (size_t i = 0; i < images.size(); ++i) {
        // The caches are filled after the joins, so only the calling thread touches them.
        if (!images[i].isNull()) canvases[qsizetype(i)]->snapshot_ = encoded[i];
        out.append(canvases[qsizetype(i)]->snapshot_);
    }
    return out;
}

QByteArray Canvas::Snapshot() const
{
    // Fitting comes first because it may empty the cache tested next.
    FitImageToWidget();
    if (snapshot_.isEmpty()) snapshot_ = EncodeBmp24(image_);
    return snapshot_;
}

void Canvas::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.drawImage(event->rect().topLeft(), image_, event->rect());
}

void Canvas::mousePressEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    Q_EMIT mousePressed(e->button(), pos.x(), pos.y());
}

void Canvas::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    // A move reports the buttons held down; button() names none during a move.
    Q_EMIT mouseMoved(e->buttons(), pos.x(), pos.y());
}

void Canvas::mouseReleaseEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    Q_EMIT mouseReleased(e->button(), pos.x(), pos.y());
}

void Canvas::mouseDoubleClickEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    Q_EMIT doubleClicked(pos.x(), pos.y());
}
