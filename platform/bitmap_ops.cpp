#include "platform/bitmap_ops.h"

#include "platform/bmp_codec.h"
#include "platform/huge_pages.h"

#include <QTransform>

#include <emmintrin.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kFracBits = 20;  // fixed-point source positions
constexpr std::int64_t kOne = std::int64_t{1} << kFracBits;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b)  // b > 0
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Narrows [*first, *end) to the columns x of [0, width) with low <= start + x * step < high.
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

// Bilinear mean of a 2 x 2 neighbourhood given as its top pair and bottom pair of pixels, with
// 7-bit weights, all four channels at once.
inline quint32 Bilinear(__m128i top, __m128i bottom, std::int64_t fx, std::int64_t fy)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i wx = _mm_set1_epi16(short((fx >> (kFracBits - 7)) & 127));
    const __m128i wy = _mm_set1_epi16(short((fy >> (kFracBits - 7)) & 127));
    const __m128i t = _mm_unpacklo_epi8(top, zero), b = _mm_unpacklo_epi8(bottom, zero);
    const __m128i v = _mm_add_epi16(t, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(b, t), wy), 7));
    const __m128i right = _mm_srli_si128(v, 8);
    const __m128i m = _mm_add_epi16(v, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(right, v), wx), 7));
    return quint32(_mm_cvtsi128_si32(_mm_packus_epi16(m, m)));
}

// The same for two neighbourhoods at once (a and b), results stored side by side.
inline void Bilinear2(const quint32* a, const quint32* b, qsizetype stride, std::int64_t fxA, std::int64_t fyA,
                      std::int64_t fxB, std::int64_t fyB, quint32* out)
{
    const __m128i zero = _mm_setzero_si128();
    auto weight = [](std::int64_t f) { return short((f >> (kFracBits - 7)) & 127); };
    const short wxA = weight(fxA), wxB = weight(fxB);
    const __m128i wyA = _mm_set1_epi16(weight(fyA)), wyB = _mm_set1_epi16(weight(fyB));
    const __m128i wx = _mm_set_epi16(wxB, wxB, wxB, wxB, wxA, wxA, wxA, wxA);
    auto load = [](const quint32* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); };
    const __m128i tA = _mm_unpacklo_epi8(load(a), zero), bA = _mm_unpacklo_epi8(load(a + stride), zero);
    const __m128i tB = _mm_unpacklo_epi8(load(b), zero), bB = _mm_unpacklo_epi8(load(b + stride), zero);
    const __m128i vA = _mm_add_epi16(tA, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(bA, tA), wyA), 7));
    const __m128i vB = _mm_add_epi16(tB, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(bB, tB), wyB), 7));
    const __m128i left = _mm_unpacklo_epi64(vA, vB), right = _mm_unpackhi_epi64(vA, vB);
    const __m128i m = _mm_add_epi16(left, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(right, left), wx), 7));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(m, m));
}

inline __m128i Pair(const quint32* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
inline __m128i Pair(quint32 a, quint32 b) { return _mm_set_epi32(0, 0, int(b), int(a)); }

// Large picture buffers are kept for the next picture of the same size: turning a picture again
// and again then writes into memory already mapped instead of faulting in fresh pages. One
// buffer is kept at a time; the holder is never destroyed, so images freed late at exit are safe.
class BufferShelf {
public:
    void* Take(std::size_t bytes)
    {
        std::lock_guard guard(lock_);
        if (!kept_ || keptBytes_ != bytes) return nullptr;
        return std::exchange(kept_, nullptr);
    }
    void Put(void* data, std::size_t bytes)
    {
        void* old = nullptr;
        {
            std::lock_guard guard(lock_);
            old = std::exchange(kept_, data);
            keptBytes_ = bytes;
        }
        std::free(old);
    }

private:
    std::mutex lock_;
    void* kept_ = nullptr;
    std::size_t keptBytes_ = 0;
};

BufferShelf& Shelf()
{
    static auto* shelf = new BufferShelf;
    return *shelf;
}

struct ShelvedBuffer {
    void* data;
    std::size_t bytes;
};

void ReturnToShelf(void* info)
{
    auto* b = static_cast<ShelvedBuffer*>(info);
    Shelf().Put(b->data, b->bytes);
    delete b;
}

// A new RGB32 image; large ones on huge pages, reusing a kept buffer of that size.
QImage NewImage(int w, int h)
{
    const std::size_t bytes = std::size_t(w) * 4 * std::size_t(h);
    if (bytes < kHugePageMinimum) return QImage(w, h, QImage::Format_RGB32);
    const std::size_t rounded = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    void* data = Shelf().Take(rounded);
    if (!data) data = AllocateOnHugePages(bytes);
    if (!data) return {};
    return QImage(static_cast<uchar*>(data), w, h, qsizetype(w) * 4, QImage::Format_RGB32, ReturnToShelf,
                  new ShelvedBuffer{data, rounded});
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
    return Bilinear(Pair(at(ix, iy), at(ix + 1, iy)), Pair(at(ix, iy + 1), at(ix + 1, iy + 1)), fx, fy);
}

}  // namespace

namespace {

int Cores()
{
    cpu_set_t cpus;
    return sched_getaffinity(0, sizeof(cpus), &cpus) == 0 ? CPU_COUNT(&cpus)
                                                           : int(std::thread::hardware_concurrency());
}

// Row blocks of one call, handed out in turn so the cores stay evenly busy.
struct RowJob {
    const std::function<void(int, int)>* body;
    int rows, block;
    std::atomic<int> next{0};

    void Work()
    {
        for (int first; (first = next.fetch_add(block)) < rows;) (*body)(first, std::min(rows, first + block));
    }
};

// Workers kept for the whole run: starting threads for every picture costs more than a small
// turn, and waits on a busy machine. A worker joins a job only while it is open, and the caller
// waits only for the workers that joined, so a worker the system has not yet woken delays
// nothing. Never destroyed: its threads sleep until the process ends.
class RowPool {
public:
    static RowPool* Get()
    {
        static RowPool* pool = new RowPool(Cores() - 1);
        return pool;
    }

    // Runs the job on the calling thread and up to helpers workers; false (nothing run) while
    // another call holds the pool.
    bool Run(RowJob& job, int helpers)
    {
        if (busy_.exchange(true, std::memory_order_acquire)) return false;
        {
            std::lock_guard guard(lock_);
            job_ = &job;
            seats_ = helpers;
            ++generation_;
        }
        wake_.notify_all();
        job.Work();
        std::unique_lock guard(lock_);
        job_ = nullptr;
        done_.wait(guard, [this] { return inside_ == 0; });
        busy_.store(false, std::memory_order_release);
        return true;
    }

private:
    explicit RowPool(int workers)
    {
        for (int i = 0; i < workers; ++i) std::thread([this] { Serve(); }).detach();
    }

    void Serve()
    {
        unsigned seen = 0;
        std::unique_lock guard(lock_);
        for (;;) {
            wake_.wait(guard, [&] { return generation_ != seen; });
            seen = generation_;
            if (!job_ || seats_ <= 0) continue;
            --seats_;
            ++inside_;
            RowJob* job = job_;
            guard.unlock();
            job->Work();
            guard.lock();
            if (--inside_ == 0) done_.notify_all();
        }
    }

    std::atomic<bool> busy_{false};
    std::mutex lock_;
    std::condition_variable wake_, done_;
    RowJob* job_ = nullptr;
    int seats_ = 0, inside_ = 0;
    unsigned generation_ = 0;
};

}  // namespace

namespace {

// body over [0, rows) in blocks of at least minBlock, on up to one thread per perThread rows.
void RunParallel(int rows, int perThread, int minBlock, const std::function<void(int first, int end)>& body)
{
    static const int cores = Cores();
    const int threads = std::clamp(cores, 1, std::max(1, rows / perThread));
    if (threads <= 1) {
        body(0, rows);
        return;
    }
    RowJob job{&body, rows, std::max(minBlock, rows / (threads * 8))};
    if (RowPool::Get()->Run(job, threads - 1)) return;
    // The pool is busy with another call (or this is a call from inside one): own threads.
    std::vector<std::thread> pool;
    pool.reserve(size_t(threads - 1));
    for (int i = 1; i < threads; ++i) pool.emplace_back([&job] { job.Work(); });
    job.Work();
    for (std::thread& th : pool) th.join();
}

}  // namespace

void ParallelRows(int rows, const std::function<void(int first, int end)>& body)
{
    RunParallel(rows, 32, 8, body);
}

namespace {

// Rows [first, end) of a picture turned a quarter (clockwise when cw), 4 x 4 pixel tiles
// transposed in registers; end - first is a multiple of 4 except at the bottom.
void TurnRows(const quint32* src, qsizetype ss, int w, int h, quint32* dst, qsizetype ds, bool cw, int first,
              int end)
{
    // Output pixel (ox, oy) comes from source (oy, h - 1 - ox) clockwise, (w - 1 - oy, ox) otherwise.
    auto at = [&](int ox, int oy) { return cw ? src[qsizetype(h - 1 - ox) * ss + oy] : src[qsizetype(ox) * ss + (w - 1 - oy)]; };
    const int ow = h;
    int oy = first;
    for (; oy + 4 <= end; oy += 4) {
        quint32* d0 = dst + qsizetype(oy) * ds;
        int ox = 0;
        for (; ox + 4 <= ow; ox += 4) {
            __m128i r[4];
            for (int k = 0; k < 4; ++k) {
                const quint32* p = cw ? src + qsizetype(h - 1 - ox - k) * ss + oy : src + qsizetype(ox + k) * ss + (w - 4 - oy);
                r[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            }
            const __m128i a = _mm_unpacklo_epi32(r[0], r[1]), b = _mm_unpackhi_epi32(r[0], r[1]);
            const __m128i c = _mm_unpacklo_epi32(r[2], r[3]), e = _mm_unpackhi_epi32(r[2], r[3]);
            // t[j] holds source column j of the tile across the four source rows.
            const __m128i t[4] = {_mm_unpacklo_epi64(a, c), _mm_unpackhi_epi64(a, c), _mm_unpacklo_epi64(b, e),
                                  _mm_unpackhi_epi64(b, e)};
            for (int j = 0; j < 4; ++j)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d0 + qsizetype(cw ? j : 3 - j) * ds + ox), t[j]);
        }
        for (; ox < ow; ++ox)
            for (int j = 0; j < 4; ++j) d0[qsizetype(j) * ds + ox] = at(ox, oy + j);
    }
    for (; oy < end; ++oy)
        for (int ox = 0; ox < ow; ++ox) dst[qsizetype(oy) * ds + ox] = at(ox, oy);
}

}  // namespace

QImage RotateQuarterTurns(const QImage& image, int quarters)
{
    if (image.isNull()) return {};
    const QImage src = image.convertToFormat(QImage::Format_RGB32);
    const int q = ((quarters % 4) + 4) % 4;
    if (q == 0) return src;
    const int w = src.width(), h = src.height();
    QImage out = q == 2 ? NewImage(w, h) : NewImage(h, w);
    if (out.isNull()) return {};
    const auto* s = reinterpret_cast<const quint32*>(src.constBits());
    const qsizetype ss = src.bytesPerLine() / 4;
    auto* d = reinterpret_cast<quint32*>(out.bits());
    const qsizetype ds = out.bytesPerLine() / 4;
    if (q == 2) {
        ParallelRows(h, [&](int first, int end) {
            for (int y = first; y < end; ++y)
                std::reverse_copy(s + qsizetype(h - 1 - y) * ss, s + qsizetype(h - 1 - y) * ss + w, d + qsizetype(y) * ds);
        });
        return out;
    }
    // Blocks of 16 output rows read whole cache lines of the source.
    const int groups = (w + 15) / 16;
    RunParallel(groups, 2, 1, [&](int first, int end) {
        TurnRows(s, ss, w, h, d, ds, q == 1, first * 16, std::min(w, end * 16));
    });
    return out;
}

QImage RotateImage(const QImage& image, double degrees, QRgb fill)
{
    if (image.isNull() || !std::isfinite(degrees)) return {};
    const double quarters = degrees / 90;
    if (std::abs(quarters - std::round(quarters)) < 1e-9)
        return RotateQuarterTurns(image, int(std::fmod(std::round(quarters), 4)));

    const QImage src = image.convertToFormat(QImage::Format_RGB32);
    const double rad = degrees * kPi / 180, c = std::cos(rad), s = std::sin(rad);
    const int w = src.width(), h = src.height();
    const double outW = std::ceil(w * std::abs(c) + h * std::abs(s) - 1e-6);
    const double outH = std::ceil(w * std::abs(s) + h * std::abs(c) - 1e-6);
    if (outW > kMaxBmpSide || outH > kMaxBmpSide || outW * outH > double(kMaxBmpPixels)) return {};
    QImage out = NewImage(std::max(1, int(outW)), std::max(1, int(outH)));
    if (out.isNull()) return {};

    const Turn t{reinterpret_cast<const quint32*>(src.constBits()), src.bytesPerLine() / 4, w, h, fill | 0xFF000000u};
    // Inverse mapping: the source position of each result pixel centre, in pixel-centre units.
    const std::int64_t stepX = std::llround(c * kOne), stepY = std::llround(-s * kOne);
    const int ow = out.width();
    const double x0 = 0.5 - ow / 2.0;
    // Taken once here: scanLine() from the row threads would detach the image in each.
    uchar* const bits = out.bits();
    const qsizetype outStride = out.bytesPerLine();
    ParallelRows(out.height(), [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            auto* d = reinterpret_cast<quint32*>(bits + y * outStride);
            const double dy = y + 0.5 - out.height() / 2.0;
            const std::int64_t fx0 = std::llround((c * x0 + s * dy + w / 2.0 - 0.5) * kOne);
            const std::int64_t fy0 = std::llround((-s * x0 + c * dy + h / 2.0 - 0.5) * kOne);
            // Columns whose neighbourhood touches the picture, and those whose neighbourhood lies
            // wholly inside it (no bounds checks there).
            int touchA = 0, touchB = ow;
            SolveSpan(fx0, stepX, -kOne, std::int64_t(w) * kOne, ow, &touchA, &touchB);
            SolveSpan(fy0, stepY, -kOne, std::int64_t(h) * kOne, ow, &touchA, &touchB);
            int innerA = touchA, innerB = touchB;
            SolveSpan(fx0, stepX, 0, std::int64_t(w - 1) * kOne, ow, &innerA, &innerB);
            SolveSpan(fy0, stepY, 0, std::int64_t(h - 1) * kOne, ow, &innerA, &innerB);

            std::fill(d, d + touchA, t.fill);
            std::int64_t fx = fx0 + touchA * stepX, fy = fy0 + touchA * stepY;
            int x = touchA;
            for (; x < innerA; ++x, fx += stepX, fy += stepY) d[x] = EdgePixel(t, fx, fy);
            for (; x + 1 < innerB; x += 2, fx += 2 * stepX, fy += 2 * stepY) {
                const std::int64_t fx2 = fx + stepX, fy2 = fy + stepY;
                Bilinear2(t.src + (fy >> kFracBits) * t.stride + (fx >> kFracBits),
                          t.src + (fy2 >> kFracBits) * t.stride + (fx2 >> kFracBits), t.stride, fx, fy, fx2, fy2, d + x);
            }
            for (; x < innerB; ++x, fx += stepX, fy += stepY) {
                const quint32* p = t.src + (fy >> kFracBits) * t.stride + (fx >> kFracBits);
                d[x] = Bilinear(Pair(p), Pair(p + t.stride), fx, fy);
            }
            for (; x < touchB; ++x, fx += stepX, fy += stepY) d[x] = EdgePixel(t, fx, fy);
            std::fill(d + touchB, d + ow, t.fill);
        }
    });
    return out;
}
