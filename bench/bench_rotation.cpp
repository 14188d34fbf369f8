// Any-angle rotation, the exact 24-bit byte rotation and deskew on a synthetic A4 page at
// 300 dpi, each against OpenCV warpAffine on the same picture in the same run.
#include "app/globals.h"
#include "picture/rotation.h"
#include "platform/bitmap_ops.h"
#include "platform/bmp_codec.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <map>
#include <string>

namespace {

constexpr int kPageW = 2480, kPageH = 3508;
constexpr double kAngle = 7.5, kSkew = 3.7, kPi = 3.14159265358979323846;

// White page with lines of "words" and a grey photo block.
QImage MakePage()
{
    QImage page(kPageW, kPageH, QImage::Format_RGB32);
    page.fill(qRgb(255, 255, 255));
    unsigned seed = 12345;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int line = 300; line < kPageH - 900; line += 70) {
        for (int x = 250; x < kPageW - 250;) {
            const int word = 40 + int(next() % 160);
            for (int y = line; y < line + 32; ++y)
                std::fill_n(reinterpret_cast<QRgb*>(page.scanLine(y)) + x, std::min(word, kPageW - 250 - x),
                            qRgb(20, 20, 30));
            x += word + 25;
        }
    }
    for (int y = kPageH - 800; y < kPageH - 300; ++y) {
        auto* row = reinterpret_cast<QRgb*>(page.scanLine(y));
        for (int x = 250; x < kPageW - 250; ++x) row[x] = qRgb((x + y) & 0xFF, (x * 3) & 0xFF, (y * 5) & 0xFF);
    }
    return page;
}

const QImage& Page()
{
    static const QImage page = MakePage();
    return page;
}

// Output size and inverse map of the clockwise turn, as RotateImage computes them.
cv::Size TurnedSize(double degrees, int w, int h)
{
    const double r = degrees * kPi / 180, c = std::abs(std::cos(r)), s = std::abs(std::sin(r));
    return {int(std::ceil(w * c + h * s - 1e-6)), int(std::ceil(w * s + h * c - 1e-6))};
}

cv::Mat InverseTurn(double degrees, int w, int h, cv::Size out)
{
    const double r = degrees * kPi / 180, c = std::cos(r), s = std::sin(r);
    const double ox = (out.width - 1) / 2.0, oy = (out.height - 1) / 2.0;
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
    return (cv::Mat_<double>(2, 3) << c, s, cx - c * ox - s * oy, -s, c, cy + s * ox - c * oy);
}

void BM_PlatformRotate(benchmark::State& state)
{
    const QImage& page = Page();
    for (auto _ : state) benchmark::DoNotOptimize(RotateImage(page, kAngle, qRgb(255, 255, 255)));
}
BENCHMARK(BM_PlatformRotate)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WarpAffineLinear(benchmark::State& state)
{
    const QImage& page = Page();
    const cv::Mat src(page.height(), page.width(), CV_8UC4, const_cast<uchar*>(page.constBits()),
                      size_t(page.bytesPerLine()));
    const cv::Size size = TurnedSize(kAngle, page.width(), page.height());
    const cv::Mat m = InverseTurn(kAngle, page.width(), page.height(), size);
    for (auto _ : state) {
        cv::Mat out;
        cv::warpAffine(src, out, m, size, cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT,
                       cv::Scalar::all(255));
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_WarpAffineLinear)->Unit(benchmark::kMillisecond)->UseRealTime();

const QByteArray& PageBytes()
{
    static const QByteArray bytes = EncodeBmp24(Page());
    return bytes;
}

void BM_RotateBmp24Bytes(benchmark::State& state)
{
    RotationFill = QByteArray(1, char(0xFF));
    for (auto _ : state) benchmark::DoNotOptimize(RotateBmp24Bytes(PageBytes(), float(kAngle)));
}
BENCHMARK(BM_RotateBmp24Bytes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WarpAffineNearest(benchmark::State& state)
{
    const QByteArray& bytes = PageBytes();
    const int rowBytes = (kPageW * 3 + 3) / 4 * 4;
    const cv::Mat src(kPageH, kPageW, CV_8UC3, const_cast<char*>(bytes.constData() + 54), size_t(rowBytes));
    const cv::Size size = TurnedSize(kAngle, kPageW, kPageH);
    const cv::Mat m = InverseTurn(-kAngle, kPageW, kPageH, size);
    for (auto _ : state) {
        cv::Mat out;
        cv::warpAffine(src, out, m, size, cv::INTER_NEAREST | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT,
                       cv::Scalar::all(255));
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_WarpAffineNearest)->Unit(benchmark::kMillisecond)->UseRealTime();

// The image library, loaded as the program loads it.
struct Library {
    void* dl = dlopen(PELORA_VEXAIMG_PATH, RTLD_NOW | RTLD_LOCAL);
    template <typename F>
    F Get(const char* name) const
    {
        return reinterpret_cast<F>(dlsym(dl, name));
    }
};

const Library& Vexaimg()
{
    static const Library library;
    return library;
}

float g_foundSkew = 0;

void BM_Deskew(benchmark::State& state)
{
    const Library& lib = Vexaimg();
    auto load = lib.Get<int (*)(const char*)>("LoadFile");
    auto copy = lib.Get<int (*)(int)>("imgcopyto");
    auto correct = lib.Get<float (*)(int, int)>("correct");
    auto release = lib.Get<void (*)(int)>("Release");
    if (!load || !copy || !correct || !release) {
        state.SkipWithError("image library not loaded");
        return;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("skewed"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(EncodeBmp24(RotateImage(Page(), kSkew, qRgb(255, 255, 255))));
    file.close();
    const int skewed = load(path.toUtf8().constData());
    for (auto _ : state) {
        state.PauseTiming();
        const int h = copy(skewed);
        state.ResumeTiming();
        g_foundSkew = correct(h, 1);
        state.PauseTiming();
        release(h);
        state.ResumeTiming();
    }
    release(skewed);
    state.counters["error_deg"] = std::abs(g_foundSkew - kSkew);
}
BENCHMARK(BM_Deskew)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WarpAffinePage(benchmark::State& state)
{
    const QImage& page = Page();
    cv::Mat src(page.height(), page.width(), CV_8UC4, const_cast<uchar*>(page.constBits()), size_t(page.bytesPerLine()));
    cv::Mat bgr;
    cv::cvtColor(src, bgr, cv::COLOR_BGRA2BGR);
    const cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(kPageW / 2.0f, kPageH / 2.0f), kSkew, 1.0);
    for (auto _ : state) {
        cv::Mat out;
        cv::warpAffine(bgr, out, m, bgr.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(255));
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_WarpAffinePage)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps the best mean real time of each benchmark over its repetitions (a busy machine only
// ever slows a run down) so the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                const double t = run.real_accumulated_time / double(run.iterations);
                const auto [it, fresh] = times.emplace(run.run_name.function_name, t);
                if (!fresh) it->second = std::min(it->second, t);
            }
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* ours, const char* reference, double limit) {
        const auto a = reporter.times.find(ours), b = reporter.times.find(reference);
        if (a == reporter.times.end() || b == reporter.times.end() || b->second <= 0) return;
        std::printf("%-22s / %-22s = %.2f (limit %.1f)\n", ours, reference, a->second / b->second, limit);
    };
    ratio("BM_PlatformRotate", "BM_WarpAffineLinear", 1.2);
    ratio("BM_RotateBmp24Bytes", "BM_WarpAffineNearest", 4.0);
    ratio("BM_Deskew", "BM_WarpAffinePage", 3.0);
    std::printf("deskew of a %.1f degree page found %.2f degrees (error %.2f, limit 0.1)\n", kSkew, g_foundSkew,
                std::abs(g_foundSkew - kSkew));
    return 0;
}
