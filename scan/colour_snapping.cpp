#include "scan/colour_snapping.h"

#include "app/globals.h"
#include "platform/bmp_codec.h"
#include "platform/colour.h"
#include "ui/main_ui.h"

#include <QLabel>

#include <algorithm>
#include <cstdlib>

namespace {

// Wide enough that each row segment spans whole cache lines, narrow enough that the percentage
// still moves steadily across a page.
constexpr int kBandColumns = 256;
constexpr qint64 kRepaintMs = 50;
constexpr int kPrefetchRows = 2;

int ColourDistance(quint32 a, quint32 b)
{
    return std::abs(static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF)) +
           std::abs(static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF)) +
           std::abs(static_cast<int>((a >> 16) & 0xFF) - static_cast<int>((b >> 16) & 0xFF));
}

// Branch-free so the compiler vectorises it; a pixel equal to the reference is rewritten with
// itself, which is the same as leaving it.
void SnapRun(quint32* __restrict p, int n, quint32 ref, int tolerance)
{
    for (int i = 0; i < n; ++i) {
        const quint32 v = p[i];
        p[i] = ColourDistance(v, ref) <= tolerance ? ref : v;
    }
}

}  // namespace

int IsSimilarColour(int a, int b)
{
    const int d = ColourDistance(static_cast<quint32>(a), static_cast<quint32>(b));
    return d > 0 && d <= ColourTolerance ? 1 : 0;
}

int SnapPercent(int column, int width)
{
    if (width <= 0) return 100;
    return static_cast<int>((200LL * column + width) / (2LL * width));
}

void SnapImageColours(QImage& image, int referenceBgr, int tolerance, const ColumnProgress& progress)
{
    if (image.isNull()) return;
    if (image.format() != QImage::Format_RGB32) image = image.convertToFormat(QImage::Format_RGB32);
    const quint32 ref = BgrToRgb(referenceBgr);
    const int limit = std::clamp(tolerance, -1, 765);
    const int w = image.width(), h = image.height();
    const qsizetype stride = image.bytesPerLine();
    uchar* bits = image.bits();
    for (int x0 = 0; x0 < w; x0 += kBandColumns) {
        const int n = std::min(kBandColumns, w - x0);
        if (limit >= 0) {
            for (int y = 0; y < h; ++y) {
                quint32* run = reinterpret_cast<quint32*>(bits + y * stride) + x0;
                // Rows of a band are a page apart: the hardware prefetcher does not follow
                // them, so fetch a few rows ahead by hand.
                if (y + kPrefetchRows < h) {
                    const uchar* ahead = reinterpret_cast<const uchar*>(run) + kPrefetchRows * stride;
                    for (int b = 0; b < n * 4; b += 64) __builtin_prefetch(ahead + b, 1);
                }
                SnapRun(run, n, ref, limit);
            }
        }
        if (progress) progress(x0 + n, w);
    }
}

SnapProgressDisplay::SnapProgressDisplay(QLabel* percent, QWidget* panel) : percent_(percent), panel_(panel)
{
    clock_.start();
    if (percent_) percent_->setText(QStringLiteral("0%"));
    if (panel_) {
        panel_->show();
        panel_->repaint();
    }
}

SnapProgressDisplay::~SnapProgressDisplay()
{
    if (panel_) panel_->hide();
}

void SnapProgressDisplay::Report(int column, int width)
{
    const qint64 now = clock_.elapsed();
    if (column < width && now - lastShownMs_ < kRepaintMs) return;
    lastShownMs_ = now;
    if (!percent_) return;
    percent_->setText(QString::number(SnapPercent(column, width)) + QLatin1Char('%'));
    // Painted at once rather than by running events: a queued page or datagram handled in the
    // middle of the pass would draw and clear flags under the picture still being snapped.
    percent_->repaint();
}

QImage SnapSimilarColours(QImage picture, int colour, int mode)
{
    // Taken by value: a decoded scan handed in as a temporary is snapped without a copy.
    QImage result = picture.format() == QImage::Format_RGB32 ? std::move(picture)
                                                              : picture.convertToFormat(QImage::Format_RGB32);
    if (result.isNull()) return result;
    SnapProgressDisplay display(MainUi().标签11, MainUi().图片框3);
    const int reference = mode == 0 ? 0xFFFFFF : colour;
    SnapImageColours(result, reference, ColourTolerance,
                     [&display](int column, int width) { display.Report(column, width); });
    return result;
}

QByteArray SnapSimilarColours(const QByteArray& picture, int colour, int mode)
{
    return EncodeBmp24(SnapSimilarColours(DecodeBmp(picture), colour, mode));
}
