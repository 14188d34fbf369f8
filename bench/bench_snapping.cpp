// Snapping a scan's near-white onto white and drawing it white-transparent over a page, against
// the same work done with OpenCV core operations, and against one memcpy of the page.
#include "scan/colour_snapping.h"
#include "scan/compositing.h"

#include <QApplication>
#include <QLabel>

#include <benchmark/benchmark.h>
// OpenCV's headers mix enum types in arithmetic, which C++20 warns about.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-enum-enum-conversion"
#include <opencv2/core.hpp>
#pragma GCC diagnostic pop

#include <chrono>
#include <cstring>
#include <iostream>
#include <map>
#include <random>

namespace {

constexpr int kWidth = 2480, kHeight = 3508;  // A4 at 300 dpi
// Largest summed distance from white, over red, green and blue together, at which a pixel still
// counts as white.
constexpr int kTolerance = 20;
constexpr int kWhite = 0xFFFFFF;

// Paper-white noise around 240..255 with dark text strokes and a coloured photo block.
QImage MakeScan()
{
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    // The fixed seed gives every run of one build the same scan, so results can be compared.
    std::mt19937 rng(7);
    // Paper pixels lie 0 to 51 away from white in total (three channels, up to 17 each), so the
    // paper itself falls on both sides of kTolerance.
    std::uniform_int_distribution<int> paper(238, 255), ink(0, 90), any(0, 255);
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            // Text fills 40 rows out of every 120, in strokes 21 pixels wide with 14 pixel gaps,
            // leaving side margins.
            const bool text = (y / 40) % 3 == 0 && (x / 7) % 5 < 3 && x > 200 && x < 2280;
            // Tested before text, so the photo block wins where the two overlap.
            const bool photo = x > 400 && x < 1400 && y > 2000 && y < 3000;
            if (photo)
                row[x] = qRgb(any(rng), any(rng), any(rng));
            else if (text)
                row[x] = qRgb(ink(rng), ink(rng), ink(rng));
            else
                row[x] = qRgb(paper(rng), paper(rng), paper(rng));
        }
    }
    return img;
}

QImage MakePage()
{
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < kWidth; ++x) row[x] = qRgb(x & 0xFF, y & 0xFF, (x + y) & 0xFF);
    }
    return img;
}

struct Inputs {
    // Pristine originals: the benchmarks work on deep copies, and Restore reads from here before
    // each timed pass.
    QImage scan = MakeScan();
    QImage page = MakePage();
};
Inputs& Shared()
{
    static Inputs inputs;
    return inputs;
}

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Puts the original pixels back into buffers allocated once, so that neither allocation nor
// release of a page lands in the timed part.
void Restore(QImage& scan, QImage& page)
{
    // Whole-buffer copies rely on both images having the same size and format. The targets are
    // unshared, so bits() does not detach and their addresses stay put.
    std::memcpy(scan.bits(), Shared().scan.constBits(), static_cast<size_t>(scan.sizeInBytes()));
    std::memcpy(page.bits(), Shared().page.constBits(), static_cast<size_t>(page.sizeInBytes()));
}

void BM_SnapAndCompose(benchmark::State& state)
{
    // Never shown, but widgets still need the QApplication made in main.
    QLabel percent;
    QWidget panel;
    QImage scan = Shared().scan.copy(), page = Shared().page.copy();
    for (auto _ : state) {
        Restore(scan, page);
        const auto start = Clock::now();
        {
            // The inner scope puts the display's construction and destruction inside the timed
            // part, along with its progress reports.
            SnapProgressDisplay display(&percent, &panel);
            SnapImageColours(scan, kWhite, kTolerance,
                             [&display](int column, int width) { display.Report(column, width); });
        }
        // Must follow the snapping, so that pixels just turned white let the page show through.
        ComposeTransparent(page, scan, 0xFFFFFFFFu);
        benchmark::DoNotOptimize(page.constBits());
        state.SetIterationTime(Seconds(start));
    }
}

void BM_OpenCvReference(benchmark::State& state)
{
    // Makes OpenCV run its functions sequentially, without worker threads.
    cv::setNumThreads(0);
    // The fourth 255 matches the opaque alpha that qRgb writes, so setTo leaves alpha unchanged.
    const cv::Scalar white(255, 255, 255, 255);
    cv::Mat diff, sum, mask, keep;
    std::vector<cv::Mat> channels;
    QImage scanImage = Shared().scan.copy(), pageImage = Shared().page.copy();
    // These headers borrow the images' memory without owning it, so the images must outlive them
    // and keep their buffers.
    cv::Mat scan(kHeight, kWidth, CV_8UC4, scanImage.bits(), scanImage.bytesPerLine());
    cv::Mat page(kHeight, kWidth, CV_8UC4, pageImage.bits(), pageImage.bytesPerLine());
    for (auto _ : state) {
        Restore(scanImage, pageImage);
        const auto start = Clock::now();
        cv::absdiff(scan, white, diff);
        cv::split(diff, channels);
        // Three differences can reach 765, too much for 8 bits, hence the 16-bit sum. The alpha
        // channel is left out.
        cv::add(channels[0], channels[1], sum, cv::noArray(), CV_16U);
        cv::add(sum, channels[2], sum, cv::noArray(), CV_16U);
        // A pixel of 250, 248, 247 sums to 5 + 7 + 8 = 20 and is masked; 250, 248, 246 gives 21
        // and is kept.
        cv::compare(sum, kTolerance, mask, cv::CMP_LE);
        scan.setTo(white, mask);
        cv::bitwise_not(mask, keep);
        scan.copyTo(page, keep);
        benchmark::DoNotOptimize(page.data);
        state.SetIterationTime(Seconds(start));
    }
}

void BM_MemcpyPage(benchmark::State& state)
{
    const QImage& src = Shared().scan;
    QImage dst(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        const auto start = Clock::now();
        std::memcpy(dst.bits(), src.constBits(), static_cast<size_t>(src.sizeInBytes()));
        benchmark::DoNotOptimize(dst.constBits());
        state.SetIterationTime(Seconds(start));
    }
}

// UseManualTime takes the SetIterationTime values, which leave out Restore, and adds
// "/manual_time" to the name main looks up.
BENCHMARK(BM_SnapAndCompose)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_OpenCvReference)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_MemcpyPage)->Unit(benchmark::kMillisecond)->UseManualTime();

// Keeps each run's time per iteration so main can print the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // Aggregate rows are skipped; with repetitions, the last one overwrites the earlier ones.
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                seconds[r.benchmark_name()] = r.real_accumulated_time / static_cast<double>(r.iterations);
    }
    std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv)
{
    // Must be set before QApplication is constructed; a platform already chosen in the environment
    // is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Builds both images before any benchmark starts.
    Shared();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A benchmark left out by a filter yields 0 here, and the check below then prints no ratios.
    const double ours = reporter.seconds["BM_SnapAndCompose/manual_time"];
    const double ref = reporter.seconds["BM_OpenCvReference/manual_time"];
    const double copy = reporter.seconds["BM_MemcpyPage/manual_time"];
    if (ours > 0 && ref > 0 && copy > 0) {
        std::cout << "snapping+compositing / OpenCV reference: " << ours / ref << " (goal <= 0.7)\n"
                  << "snapping+compositing / memcpy of the page: " << ours / copy << " (goal <= 6)\n";
    }
    benchmark::Shutdown();
    return 0;
}
