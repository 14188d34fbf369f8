/*
 * Puts pictures onto the page canvas, either opaque or with parts of the canvas left showing.
 * DrawWithCopyMode scales a scan to the canvas and, for a negative mode, hands it to
 * ComposeTransparent with a key colour; DrawBackgroundPicture relies on the file's alpha channel
 * instead. Both call Changed after writing to the canvas image directly.
 */
#include "scan/compositing.h"

#include "platform/canvas.h"
#include "platform/colour.h"
#include "ui/main_ui.h"

#include <QImageReader>
#include <QPainter>

#include <algorithm>

void ComposeTransparent(QImage& dst, const QImage& src, QRgb keyRgb)
{
    // Limiting the copy to the common area keeps both row pointers within their images when the
    // sizes differ.
    const int w = std::min(dst.width(), src.width()), h = std::min(dst.height(), src.height());
    for (int y = 0; y < h; ++y)
        CopyRowExceptKey(reinterpret_cast<quint32*>(dst.scanLine(y)),
                         reinterpret_cast<const quint32*>(src.constScanLine(y)), w, keyRgb);
}

void DrawWithCopyMode(Canvas& canvas, const QImage& picture, int copyMode)
{
    if (picture.isNull()) return;
    const int w = canvas.Image().width(), h = canvas.Image().height();
    QImage src = picture.size() == QSize(w, h)
                     ? picture
                     : picture.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (copyMode >= 0) {
        canvas.DrawPicture(src, 0, 0);
        return;
    }
    // ComposeTransparent reads each row as 32-bit pixels, so other formats must be converted
    // first.
    if (src.format() != QImage::Format_RGB32) src = src.convertToFormat(QImage::Format_RGB32);
    // Mode -16777215 gives 0xFFFFFF, white. Negating in 64 bits keeps even the smallest int from
    // overflowing.
    const int transparent = static_cast<int>(-static_cast<qint64>(copyMode) & 0xFFFFFF);
    ComposeTransparent(canvas.MutableImage(), src, BgrToRgb(transparent));
    canvas.Changed();
}

void DrawBackgroundPicture()
{
    Canvas* canvas = MainUi().画板1;
    if (!canvas) return;
    QImageReader reader(MainUi().编辑框3->text());
    const QImage background = reader.read();
    if (background.isNull()) return;
    const int w = canvas->Image().width(), h = canvas->Image().height();
    if (!background.hasAlphaChannel()) {
        canvas->DrawPicture(background, 0, 0, w, h);
        return;
    }
    // Transparent parts let the canvas show through instead of their stored colour.
    QPainter painter(&canvas->MutableImage());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, w, h), background);
    // Painting on the image is finished before Changed is called, not at the end of the scope.
    painter.end();
    canvas->Changed();
}
