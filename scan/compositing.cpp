#include "scan/compositing.h"

#include "platform/canvas.h"
#include "platform/colour.h"
#include "ui/main_ui.h"

#include <QImageReader>
#include <QPainter>

#include <algorithm>

void ComposeTransparent(QImage& dst, const QImage& src, QRgb keyRgb)
{
    const int w = std::min(dst.width(), src.width()), h = std::min(dst.height(), src.height());
    const quint32 key = keyRgb & 0xFFFFFFu;
    for (int y = 0; y < h; ++y) {
        const auto* __restrict s = reinterpret_cast<const quint32*>(src.constScanLine(y));
        auto* __restrict d = reinterpret_cast<quint32*>(dst.scanLine(y));
        // Always storing lets the compiler turn the choice into a vector blend.
        for (int x = 0; x < w; ++x) d[x] = (s[x] & 0xFFFFFFu) == key ? d[x] : s[x];
    }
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
    if (src.format() != QImage::Format_RGB32) src = src.convertToFormat(QImage::Format_RGB32);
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
    painter.end();
    canvas->Changed();
}
