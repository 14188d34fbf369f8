#include "platform/canvas.h"

#include "platform/bitmap_ops.h"
#include "platform/bmp_codec.h"
#include "platform/colour.h"
#include "platform/huge_pages.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <thread>
#include <vector>

Canvas::Canvas(QWidget* parent, QColor ground) : QWidget(parent), ground_(ground)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    FitImageToWidget();
}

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
    resize(image_.size());
    Changed();
}

void Canvas::Changed()
{
    snapshot_.clear();
    update();
}

void Canvas::FitImageToWidget() const
{
    const int w = std::max(0, width()), h = std::max(0, height());
    if (image_.width() == w && image_.height() == h && !image_.isNull()) return;
    snapshot_.clear();
    QImage next(std::max(1, w), std::max(1, h), QImage::Format_RGB32);
    if (next.isNull()) {
        image_ = QImage();
        return;
    }
    uchar* const bits = next.bits();
    const qsizetype stride = next.bytesPerLine();
    AdviseHugePages(bits, size_t(next.sizeInBytes()));
    // The old content at the top left, white elsewhere.
    const int cw = image_.isNull() ? 0 : std::min(image_.width(), next.width());
    const int ch = image_.isNull() ? 0 : std::min(image_.height(), next.height());
    const int nw = next.width();
    ParallelRows(next.height(), [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            auto* d = reinterpret_cast<QRgb*>(bits + y * stride);
            const int kept = y < ch ? cw : 0;
            if (kept) std::copy_n(reinterpret_cast<const QRgb*>(image_.constScanLine(y)), kept, d);
            std::fill(d + kept, d + nw, 0xFFFFFFFFu);
        }
    });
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
    if (w > 0 && h > 0 && (w != picture.width() || h != picture.height()))
        src = picture.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (src.isNull()) return;
    if (src.format() != QImage::Format_RGB32) src = src.convertToFormat(QImage::Format_RGB32);
    const QRect target = QRect(x, y, src.width(), src.height()) & image_.rect();
    if (target.isEmpty()) return;
    const int sx = target.x() - x, sy = target.y() - y;
    // Taken once: scanLine() from the row threads would detach the image in each.
    uchar* const bits = image_.bits();
    const qsizetype stride = image_.bytesPerLine();
    ParallelRows(target.height(), [&](int first, int end) {
        for (int row = first; row < end; ++row) {
            const auto* s = reinterpret_cast<const QRgb*>(src.constScanLine(sy + row)) + sx;
            auto* d = reinterpret_cast<QRgb*>(bits + (target.y() + row) * stride) + target.x();
            if (transparentBgr)
                CopyRowExceptKey(d, s, target.width(), BgrToRgb(*transparentBgr));
            else
                std::copy_n(s, target.width(), d);
        }
    });
    Changed();
}

bool Canvas::DrawPictureBytes(const QByteArray& bytes, int x, int y, int w, int h,
                              std::optional<int> transparentBgr)
{
    int pw = 0, ph = 0;
    if (!transparentBgr && BmpSize(bytes, &pw, &ph) && (w <= 0 || h <= 0 || (w == pw && h == ph))) {
        // Decoded straight onto the canvas, without a picture in between.
        FitImageToWidget();
        if (image_.isNull()) return true;
        DecodeBmpOnto(bytes, &image_, x, y, ParallelRows);
        Changed();
        // Bytes that cover the canvas exactly and are just what a snapshot of it gives are
        // its snapshot.
        if (x == 0 && y == 0 && image_.size() == QSize(pw, ph) && IsPlainBmp24(bytes)) snapshot_ = bytes;
        return true;
    }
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
    if (angleTenths != 0) p.rotate(-angleTenths / 10.0);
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
        images.push_back(c->snapshot_.isEmpty() ? c->image_ : QImage());
    }
    std::vector<QByteArray> encoded(images.size());
    std::vector<std::thread> workers;
    for (size_t i = 1; i < images.size(); ++i)
        if (!images[i].isNull()) workers.emplace_back([&, i] { encoded[i] = EncodeBmp24(images[i]); });
    if (!images.empty() && !images[0].isNull()) encoded[0] = EncodeBmp24(images[0]);
    for (std::thread& w : workers) w.join();
    QList<QByteArray> out;
    for (size_t i = 0; i < images.size(); ++i) {
        if (!images[i].isNull()) canvases[qsizetype(i)]->snapshot_ = encoded[i];
        out.append(canvases[qsizetype(i)]->snapshot_);
    }
    return out;
}

QByteArray Canvas::Snapshot() const
{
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
