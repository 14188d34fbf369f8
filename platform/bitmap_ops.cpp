#include "platform/bitmap_ops.h"

#include "platform/bmp_codec.h"

#include <QTransform>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kFracBits = 20;  // fixed-point source positions
constexpr std::int64_t kOne = std::int64_t{1} << kFracBits;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b)  // b > 0
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The columns x of [0, width) with low <= start + x * step < high.
void SolveSpan(std::int64_t start, std::int64_t step, std::int64_t low, std::int64_t high, int width,
               int* first, int* end)
{
    std::int64_t a = 0, b = width;
    if (step == 0) {
        if (start < low || start >= high) b = 0;
    } else if (step > 0) {
        a = FloorDiv(low - start + step - 1, step);
        b = FloorDiv(high - start + step - 1, step);
    } else {
        a = FloorDiv(start - high, -step) + 1;
        b = FloorDiv(start - low, -step) + 1;
    }
    a = std::clamp<std::int64_t>(a, 0, width);
    b = std::clamp<std::int64_t>(b, a, width);
    *first = int(std::max<std::int64_t>(a, *first));
    *end = int(std::min<std::int64_t>(b, *end));
    if (*end < *first) *end = *first;
}

// Weighted mean of two pixels, weight w of 256 on b; two channels per multiply.
inline quint32 Lerp(quint32 a, quint32 b, quint32 w)
{
    const quint32 v = 256 - w;
    const quint32 rb = (((a & 0xFF00FFu) * v + (b & 0xFF00FFu) * w + 0x800080u) >> 8) & 0xFF00FFu;
    const quint32 ag = ((((a >> 8) & 0xFF00FFu) * v + ((b >> 8) & 0xFF00FFu) * w + 0x800080u) >> 8) & 0xFF00FFu;
    return rb | (ag << 8);
}

inline quint32 Bilinear(quint32 p00, quint32 p01, quint32 p10, quint32 p11, std::int64_t fx, std::int64_t fy)
{
    const quint32 wx = quint32(fx >> (kFracBits - 8)) & 0xFFu, wy = quint32(fy >> (kFracBits - 8)) & 0xFFu;
    return Lerp(Lerp(p00, p01, wx), Lerp(p10, p11, wx), wy);
}

struct Turn {
    const quint32* src;
    qsizetype stride;  // in pixels
    int w, h;
    quint32 fill;
};

// A pixel whose neighbourhood reaches past the picture: missing neighbours take the fill.
inline quint32 EdgePixel(const Turn& t, std::int64_t fx, std::int64_t fy)
{
    const std::int64_t ix = fx >> kFracBits, iy = fy >> kFracBits;
    auto at = [&](std::int64_t x, std::int64_t y) {
        return x >= 0 && y >= 0 && x < t.w && y < t.h ? t.src[y * t.stride + x] : t.fill;
    };
    return Bilinear(at(ix, iy), at(ix + 1, iy), at(ix, iy + 1), at(ix + 1, iy + 1), fx, fy);
}

}  // namespace

void ParallelRows(int rows, const std::function<void(int first, int end)>& body)
{
    const int threads = std::clamp(int(std::thread::hardware_concurrency()), 1, std::max(1, rows / 32));
    if (threads <= 1) {
        body(0, rows);
        return;
    }
    // Small blocks handed out in turn keep the cores evenly busy.
    const int block = std::max(8, rows / (threads * 8));
    std::atomic<int> next{0};
    auto worker = [&] {
        for (int first; (first = next.fetch_add(block)) < rows;) body(first, std::min(rows, first + block));
    };
    std::vector<std::thread> pool;
    pool.reserve(size_t(threads - 1));
    for (int i = 1; i < threads; ++i) pool.emplace_back(worker);
    worker();
    for (std::thread& th : pool) th.join();
}

QImage RotateQuarterTurns(const QImage& image, int quarters)
{
    if (image.isNull()) return {};
    const QImage src = image.convertToFormat(QImage::Format_RGB32);
    switch (((quarters % 4) + 4) % 4) {
    case 1: return src.transformed(QTransform().rotate(90));
    case 2: return src.mirrored(true, true);
    case 3: return src.transformed(QTransform().rotate(270));
    default: return src;
    }
}

QImage RotateImage(const QImage& image, double degrees, QRgb fill)
{
    if (image.isNull() || !std::isfinite(degrees)) return {};
    const double quarters = degrees / 90;
    if (std::abs(quarters - std::round(quarters)) < 1e-9) return RotateQuarterTurns(image, int(std::fmod(std::round(quarters), 4)));

    const QImage src = image.convertToFormat(QImage::Format_RGB32);
    const double rad = degrees * kPi / 180, c = std::cos(rad), s = std::sin(rad);
    const int w = src.width(), h = src.height();
    const double outW = std::ceil(w * std::abs(c) + h * std::abs(s) - 1e-6);
    const double outH = std::ceil(w * std::abs(s) + h * std::abs(c) - 1e-6);
    if (outW > kMaxBmpSide || outH > kMaxBmpSide || outW * outH > double(kMaxBmpPixels)) return {};
    QImage out(std::max(1, int(outW)), std::max(1, int(outH)), QImage::Format_RGB32);
    if (out.isNull()) return {};

    const Turn t{reinterpret_cast<const quint32*>(src.constBits()), src.bytesPerLine() / 4, w, h, fill | 0xFF000000u};
    // Inverse mapping: the source position of each result pixel centre, in pixel-centre units.
    const std::int64_t stepX = std::llround(c * kOne), stepY = std::llround(-s * kOne);
    const int ow = out.width();
    const double x0 = 0.5 - ow / 2.0;
    ParallelRows(out.height(), [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            auto* d = reinterpret_cast<quint32*>(out.scanLine(y));
            const double dy = y + 0.5 - out.height() / 2.0;
            const std::int64_t fx0 = std::llround((c * x0 + s * dy + w / 2.0 - 0.5) * kOne);
            const std::int64_t fy0 = std::llround((-s * x0 + c * dy + h / 2.0 - 0.5) * kOne);
            int touchA = 0, touchB = ow, innerA = 0, innerB = ow;
            SolveSpan(fx0, stepX, -kOne, std::int64_t(w) * kOne, ow, &touchA, &touchB);
            SolveSpan(fy0, stepY, -kOne, std::int64_t(h) * kOne, ow, &touchA, &touchB);
            innerA = touchA, innerB = touchB;
            SolveSpan(fx0, stepX, 0, std::int64_t(w - 1) * kOne, ow, &innerA, &innerB);
            SolveSpan(fy0, stepY, 0, std::int64_t(h - 1) * kOne, ow, &innerA, &innerB);
            if (innerB <= innerA) innerA = innerB = touchB;

            std::fill(d, d + touchA, t.fill);
            std::int64_t fx = fx0 + touchA * stepX, fy = fy0 + touchA * stepY;
            int x = touchA;
            for (; x < innerA; ++x, fx += stepX, fy += stepY) d[x] = EdgePixel(t, fx, fy);
            for (; x < innerB; ++x, fx += stepX, fy += stepY) {
                const quint32* p = t.src + (fy >> kFracBits) * t.stride + (fx >> kFracBits);
                d[x] = Bilinear(p[0], p[1], p[t.stride], p[t.stride + 1], fx, fy);
            }
            for (; x < touchB; ++x, fx += stepX, fy += stepY) d[x] = EdgePixel(t, fx, fy);
            std::fill(d + touchB, d + ow, t.fill);
        }
    });
    return out;
}
