#include "picture/rotation.h"

#include "app/globals.h"
#include "platform/bitmap_ops.h"
#include "platform/bmp_codec.h"
#include "platform/canvas.h"
#include "ui/main_ui.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Resizes the page canvas to the picture and clears it.
void PreparePage(Canvas* page, const QImage& picture)
{
    page->resize(picture.size());
    page->Clear();
}

}  // namespace

float ReduceAngleModulo360(double total)
{
    constexpr double kTolerance = 0.0000001;
    if (!std::isfinite(total)) return 0.0f;
    if (total - 360.0 > kTolerance) {
        double r = std::fmod(total, 360.0);
        if (r <= kTolerance) r += 360.0;
        return static_cast<float>(r);
    }
    if (-360.0 - total > kTolerance) {
        double r = std::fmod(total, 360.0);
        if (r >= -kTolerance) r -= 360.0;
        return static_cast<float>(r);
    }
    return static_cast<float>(total);
}

void RotateRightAngle(bool ninety)
{
    QPointer<Canvas> page = MainUi().画板1;
    if (!page) return;
    const QImage turned = RotateQuarterTurns(DecodeBmp(CurrentPicture), ninety ? 1 : 3);
    if (turned.isNull()) return;
    PreparePage(page, turned);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (page) page->DrawPicture(turned, 0, 0);
}

bool RotateByAngle(int angle)
{
    QPointer<Canvas> page = MainUi().画板1;
    if (!page || !RotationBase) return false;
    const QImage base = DecodeBmp(RotationBase->picture);
    if (base.isNull()) return false;
    const float total = ReduceAngleModulo360(double(RotationBase->angle) + angle);
    const bool quarter = std::abs(std::fmod(double(total), 90.0)) <= 0.0000001;
    const QImage turned = RotateImage(base, total, qRgb(255, 255, 255));
    if (turned.isNull()) return false;
    PreparePage(page, turned);
    if (quarter) {
        page->DrawPicture(turned, 0, 0, page->width(), page->height());
        CurrentPicture = page->Snapshot();
        RotationBase->picture = CurrentPicture;
        RotationBase->angle = 0.0f;
        return true;
    }
    // Recorded before events run, so a picture arriving meanwhile keeps its fresh base.
    RotationBase->angle = total;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (page) page->DrawPicture(turned, 0, 0);
    return true;
}

// ---- RotateBmp24Bytes ----
// The result must be exactly what the per-pixel polar rule (square root, arc tangent, sine,
// cosine, 32-bit intermediates) gives. That rule is an affine map up to rounding, so each pixel
// is mapped affinely and only those whose source position lies within the rounding error of a
// pixel boundary are decided by the polar rule itself.
namespace {

constexpr double kPi = 3.1415926535;  // the rule's own value of pi
constexpr double kRoundMagic = 6755399441055744.0;  // 1.5 * 2^52: adding it rounds to an integer

quint32 U32(const uchar* p) { return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24; }
void Put32(uchar* p, quint32 v)
{
    p[0] = uchar(v);
    p[1] = uchar(v >> 8);
    p[2] = uchar(v >> 16);
    p[3] = uchar(v >> 24);
}

struct Geometry {
    int w, h;          // source
    qint64 rowBytes;   // source row length
    int nw, nh;        // result
    qint64 newRowBytes;
    double a;          // angle in radians
};

// Source column and row of result pixel (x, y) by the polar rule; may be out of range.
void PolarSource(const Geometry& g, int x, int y, qint64* sx, qint64* sy)
{
    const double dx = x - g.nw / 2.0, dy = y - g.nh / 2.0;
    if (dx == 0 && dy == 0) {
        *sx = g.w / 2;
        *sy = g.h / 2;
        return;
    }
    const float r = static_cast<float>(std::sqrt(dx * dx + dy * dy));
    const double theta = dx == 0 ? (dy > 0 ? -kPi / 2 : kPi / 2) : std::atan(-dy / dx);
    float beta = static_cast<float>(-(g.a + theta));
    if (dx < -0.0000001) beta = static_cast<float>(beta - kPi);
    beta = static_cast<float>(std::fmod(double(beta), 6.283185307));
    *sx = static_cast<qint64>(double(r) * std::cos(double(beta)) + g.w / 2.0 + 0.5);
    *sy = static_cast<qint64>(double(r) * std::sin(double(beta)) + g.h / 2.0 + 0.5);
}

// Largest difference between the affine and the polar source positions per unit of radius:
// the 32-bit roundings of r and of the three values of beta, plus slack for pi's digits.
double PolarErrorPerRadius(double a)
{
    const double ulp = std::ldexp(1.0, -24);
    const double theta = std::abs(a) + kPi / 2;
    return 1.25 * (ulp + ulp * (theta + (theta + kPi) + 2 * kPi)) + 1e-9;
}

void RotateRows(const Geometry& g, const uchar* src, uchar* dst, int first, int end)
{
    const double ca = std::cos(g.a), sa = std::sin(g.a);
    const double errorPerRadius = PolarErrorPerRadius(g.a);
    const double halfW = g.nw / 2.0;
    for (int y = first; y < end; ++y) {
        uchar* row = dst + y * g.newRowBytes;
        const double dy = y - g.nh / 2.0;
        const double margin = errorPerRadius * std::sqrt(dy * dy + halfW * halfW) + 1e-9;
        // v + 0.5 for the rounding, whose integer part is the source position.
        const double rowX = dy * sa + g.w / 2.0 + 0.5, rowY = dy * ca + g.h / 2.0 + 0.5;
        for (int x = 0; x < g.nw; ++x) {
            const double dx = x - halfW;
            const double vx = dx * ca + rowX, vy = -dx * sa + rowY;
            qint64 sx, sy;
            if (std::abs(vx - ((vx + kRoundMagic) - kRoundMagic)) < margin ||
                std::abs(vy - ((vy + kRoundMagic) - kRoundMagic)) < margin || (dx == 0 && dy == 0)) {
                PolarSource(g, x, y, &sx, &sy);
            } else {
                sx = static_cast<qint64>(vx);
                sy = static_cast<qint64>(vy);
            }
            if (sx < 0 || sy < 0 || sx >= g.w || sy >= g.h) continue;
            std::memcpy(row + 3 * x, src + sy * g.rowBytes + 3 * sx, 3);
        }
    }
}

}  // namespace

QByteArray RotateBmp24Bytes(const QByteArray& picture, float angle)
{
    const qsizetype size = picture.size();
    if (size < 54 || !std::isfinite(angle)) return picture;
    const auto* in = reinterpret_cast<const uchar*>(picture.constData());
    const qint32 w = static_cast<qint32>(U32(in + 18)), h = static_cast<qint32>(U32(in + 22));
    const quint32 imageSize = U32(in + 34);
    const int bits = in[28] | in[29] << 8;
    if (w <= 0 || h <= 0 || bits != 24 || w > kMaxBmpSide || h > kMaxBmpSide) return picture;
    const qint64 rowBytes = imageSize / quint32(h);
    if (rowBytes < 3LL * w || size < 54 + h * rowBytes) return picture;

    Geometry g{w, h, rowBytes, 0, 0, 0, std::fmod(double(angle), 360.0) / 180 * kPi};
    const float radius = static_cast<float>(std::sqrt(double(w) * w + double(h) * h) / 2);
    const float phi = static_cast<float>(std::atan(double(h) / w));
    const float h1 = static_cast<float>(2 * std::abs(radius * std::sin(g.a + phi)));
    const float h2 = static_cast<float>(2 * std::abs(radius * std::sin(g.a - phi)));
    const float w1 = static_cast<float>(2 * std::abs(radius * std::cos(g.a + phi)));
    const float w2 = static_cast<float>(2 * std::abs(radius * std::cos(g.a - phi)));
    g.nh = static_cast<int>(double(std::max(h1, h2)) + 0.5);
    g.nw = static_cast<int>(double(std::max(w1, w2)) + 0.5);
    if (g.nw > kMaxBmpSide || g.nh > kMaxBmpSide || qint64(g.nw) * g.nh > kMaxBmpPixels) return picture;
    const qint64 padding = (3LL * g.nw) % 4 == 0 ? 0 : 4 - (3LL * g.nw) % 4;
    g.newRowBytes = 3LL * g.nw + padding;
    const qint64 newImageSize = g.nh * g.newRowBytes;

    QByteArray out(54 + newImageSize, Qt::Uninitialized);
    auto* o = reinterpret_cast<uchar*>(out.data());
    std::memcpy(o, in, 54);
    Put32(o + 2, quint32(54 + newImageSize));
    Put32(o + 18, quint32(g.nw));
    Put32(o + 22, quint32(g.nh));
    Put32(o + 34, quint32(newImageSize));
    const uchar fill = RotationFill.isEmpty() ? 0xFF : uchar(RotationFill.at(0));
    ParallelRows(g.nh, [&](int first, int end) {
        std::memset(o + 54 + first * g.newRowBytes, fill, size_t((end - first) * g.newRowBytes));
        RotateRows(g, in + 54, o + 54, first, end);
    });
    return out;
}
