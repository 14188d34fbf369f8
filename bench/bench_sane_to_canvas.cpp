// A page from the virtual scanner to the canvas (SANE reads, picture bytes, queued delivery,
// decode and draw) against one BMP encode plus decode of the same page.
#include "platform/bmp_codec.h"
#include "platform/canvas.h"
#include "platform/scanner.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kInchPerMm = 0.0393701;

struct Rig {
    std::unique_ptr<ScannerDevice> scanner;
    std::unique_ptr<Canvas> canvas;
    QImage page;  // the page as the canvas shows it, for the reference
};

Rig& TheRig()
{
    static Rig rig;
    return rig;
}

// One acquisition, drawn on the canvas as the picture arrives; false when no page came.
bool ScanOntoCanvas(Rig& rig, bool withDialog)
{
    bool drawn = false;
    QEventLoop loop;
    auto page = QObject::connect(rig.scanner.get(), &ScannerDevice::imageAcquired,
                                 [&](const QByteArray& bytes, int w, int h) {
                                     rig.canvas->resize(w, h);
                                     drawn = rig.canvas->DrawPictureBytes(bytes, 0, 0, w, h);
                                 });
    auto end = QObject::connect(rig.scanner.get(), &ScannerDevice::acquisitionEnded, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    if (rig.scanner->Acquire(withDialog)) loop.exec();
    QObject::disconnect(page);
    QObject::disconnect(end);
    return drawn;
}

bool SetUpRig()
{
    Rig& rig = TheRig();
    rig.scanner = std::make_unique<ScannerDevice>();
    rig.canvas = std::make_unique<Canvas>();
    // Shown so that resizes take effect at once, but kept off screen and without repaints: the
    // time measured is the canvas's own picture work, not the window system redrawing a
    // 2362-pixel window (in the program the canvas sits in a scrolled view).
    rig.canvas->setAttribute(Qt::WA_DontShowOnScreen);
    rig.canvas->setUpdatesEnabled(false);
    rig.canvas->show();
    rig.scanner->RefreshSources();
    int index = -1;
    for (int i = 0; i < rig.scanner->SourceCount(); ++i)
        if (rig.scanner->SourceName(i) == QLatin1String("test:0")) index = i;
    if (!rig.scanner->SelectSource(index)) return false;
    // The largest page the device gives: 200 x 200 mm at 300 dpi, in colour.
    rig.scanner->SetResolution(300, 300);
    rig.scanner->SetFrame(0, 0, 210 * kInchPerMm, 297 * kInchPerMm);
    rig.scanner->SetPixelType(2);
    ScannerDevice::SetOptionsDialogResponderForTests([](QDialog& dialog) {
        if (auto* picture = dialog.findChild<QComboBox*>(QStringLiteral("test-picture")))
            picture->setCurrentText(QStringLiteral("Color pattern"));
        return true;
    });
    if (!ScanOntoCanvas(rig, true)) return false;
    rig.page = rig.canvas->Image().copy();
    return true;
}

void BM_SaneToCanvas(benchmark::State& state)
{
    Rig& rig = TheRig();
    for (auto _ : state)
        if (!ScanOntoCanvas(rig, false)) state.SkipWithError("no page");
    state.counters["pixels"] = rig.page.width() * double(rig.page.height());
}
BENCHMARK(BM_SaneToCanvas)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(7)->UseRealTime();

void BM_BmpEncodeDecode(benchmark::State& state)
{
    const QImage& page = TheRig().page;
    for (auto _ : state) {
        const QImage back = DecodeBmp(EncodeBmp24(page));
        benchmark::DoNotOptimize(back.constBits());
    }
}
BENCHMARK(BM_BmpEncodeDecode)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(7)->UseRealTime();

// Keeps each repetition's time per iteration, by benchmark, for the ratio of the medians.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                seconds[run.run_name.function_name].push_back(run.real_accumulated_time / double(run.iterations));
        ConsoleReporter::ReportRuns(runs);
    }
    double Median(const std::string& name)
    {
        std::vector<double>& v = seconds[name];
        if (v.empty()) return 0;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
    std::map<std::string, std::vector<double>> seconds;
};

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SANE_CONFIG_DIR"))
        qputenv("SANE_CONFIG_DIR", (QFileInfo(QStringLiteral(__FILE__)).absolutePath() + "/../data/sane").toUtf8());
    QApplication app(argc, argv);
    // The two are compared, so their repetitions take turns and share the machine's moods.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.push_back(interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (!SetUpRig()) {
        std::fprintf(stderr, "the virtual scanner test:0 gave no page\n");
        return 1;
    }
    std::printf("page %d x %d\n", TheRig().page.width(), TheRig().page.height());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double scan = reporter.Median("BM_SaneToCanvas");
    const double codec = reporter.Median("BM_BmpEncodeDecode");
    if (scan > 0 && codec > 0)
        std::printf("SANE to canvas %.1f ms / (BMP encode + decode) %.1f ms = %.2f (goal at most 2)\n",
                    scan * 1e3, codec * 1e3, scan / codec);
    TheRig() = Rig();
    benchmark::Shutdown();
    return 0;
}
