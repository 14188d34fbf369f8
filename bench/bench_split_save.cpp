// Splitting an A4 page at 300 dpi into nine parts and saving them all as JPEG quality 80 in
// the real split window, against nine runs of the save benchmark's reference save (read the
// BMP file, libjpeg-turbo's tjCompress2, write the file) of the same nine crops. The save
// clock moves on a second per save and the pauses between saves are scaled to nothing.
#include "app/desktop_shortcut.h"
#include "app/globals.h"
#include "picture/saving.h"
#include "picture/split_parts.h"
#include "picture/split_window.h"
#include "platform/bmp_codec.h"
#include "platform/dialogs.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "platform/wait.h"
#include "ui/main_ui.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 2480;
constexpr int kHeight = 3508;
constexpr int kQuality = 80;
constexpr double kLimit = 1.5;

QTemporaryDir* g_dir = nullptr;
std::vector<QString> g_crops;  // the nine parts as BMP files without extension
QString g_saveFolder;
bool g_ok = true;

// Smooth colour fields, a few hard-edged shapes and sensor-like noise: compresses like a photo.
QImage PhotoLikePage()
{
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    std::mt19937 rng(42);
    std::normal_distribution<float> noise(0.0f, 6.0f);
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            const float fx = x / float(kWidth), fy = y / float(kHeight);
            float r = 128 + 90 * std::sin(fx * 7.0f + fy * 3.0f);
            float g = 120 + 80 * std::cos(fx * 4.0f - fy * 6.0f);
            float b = 110 + 70 * std::sin((fx + fy) * 9.0f);
            if (((x / 310) + (y / 420)) % 5 == 0) { r *= 0.4f; g *= 0.5f; }
            const float n = noise(rng);
            auto clamp = [](float v) { return v < 0 ? 0 : v > 255 ? 255 : int(v); };
            row[x] = qRgb(clamp(r + n), clamp(g + n), clamp(b + n));
        }
    }
    return img;
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    QByteArray bytes(f.size(), Qt::Uninitialized);
    f.read(bytes.data(), bytes.size());
    return bytes;
}

void WriteAll(const QString& path, const unsigned char* data, size_t size)
{
    FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    std::fwrite(data, 1, size, f);
    std::fclose(f);
}

// The save benchmark's reference on one crop.
bool ReferenceJpeg(const QString& source, const QString& target)
{
    QFile::remove(target);
    const QByteArray file = ReadAll(source);
    BmpInfo info;
    if (!ReadBmpInfo(file, &info)) return false;
    tjhandle tj = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const int rc = tjCompress2(tj, reinterpret_cast<const unsigned char*>(file.constData()) + info.dataOffset,
                               info.width, int(info.rowBytes), info.height, TJPF_BGR, &jpeg, &size, TJSAMP_420,
                               kQuality, TJFLAG_BOTTOMUP);
    tjDestroy(tj);
    if (rc == 0) WriteAll(target, jpeg, size);
    tjFree(jpeg);
    return rc == 0;
}

bool NineReferenceSaves()
{
    bool ok = true;
    for (size_t k = 0; k < g_crops.size(); ++k)
        ok = ReferenceJpeg(g_crops[k], g_dir->filePath(QStringLiteral("reference%1.jpg").arg(k))) && ok;
    return ok;
}

// The window's "九等份" and "保存所有图片"; the folder is emptied beforehand, untimed.
bool SplitAndSaveAll()
{
    OnSplitToolbarButtonClick(4);
    OnSplitToolbarButtonClick(7);
    const bool ok = PartCanvases->size() == 9 && QDir(g_saveFolder).entryList(QDir::Files).size() == 9 &&
                    !RecordedDialogs().empty() && RecordedDialogs().back().text == QStringLiteral("图片保存成功");
    return ok;
}

void ResetSaveFolder()
{
    for (const QString& f : QDir(g_saveFolder).entryList(QDir::Files)) QFile::remove(g_saveFolder + '/' + f);
    MainUi().超级列表框1->clear();
    ClearRecordedDialogs();
}

double Seconds(const std::function<bool()>& op)
{
    const auto start = std::chrono::steady_clock::now();
    g_ok = op() && g_ok;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Ours and the reference alternately, in alternating order, so the drifting load of a shared
// machine hits both alike.
void Paired(benchmark::State& state)
{
    double oursTotal = 0, referenceTotal = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        ResetSaveFolder();
        if (oursFirst) {
            oursTotal += Seconds(SplitAndSaveAll);
            referenceTotal += Seconds(NineReferenceSaves);
        } else {
            referenceTotal += Seconds(NineReferenceSaves);
            oursTotal += Seconds(SplitAndSaveAll);
        }
        oursFirst = !oursFirst;
    }
    if (!g_ok) state.SkipWithError("a save failed");
    state.counters["ratio"] = oursTotal / referenceTotal;
    state.counters["ours_ms"] = 1000 * oursTotal / double(state.iterations());
    state.counters["reference_ms"] = 1000 * referenceTotal / double(state.iterations());
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median" && !r.error_occurred) {
                const auto c = r.counters.find("ratio");
                if (c != r.counters.end()) ratio = c->second.value;
            }
        ConsoleReporter::ReportRuns(runs);
    }
    double ratio = -1;
};

void PreparePage(QTemporaryDir& dir)
{
    const QImage page = PhotoLikePage();
    Canvas* canvas = MainUi().画板1;
    canvas->resize(page.size());
    canvas->DrawPicture(page, 0, 0);
    int k = 0;
    for (const QRect& box : SplitPartBoxes(SplitMode::Nine, kWidth, kHeight)) {
        const QByteArray bmp = EncodeBmp24(page.copy(box));
        g_crops.push_back(dir.filePath(QStringLiteral("crop%1").arg(k++)));
        WriteAll(g_crops.back(), reinterpret_cast<const unsigned char*>(bmp.constData()), size_t(bmp.size()));
    }
    g_saveFolder = dir.filePath(QStringLiteral("saved"));
    QDir().mkpath(g_saveFolder);
    MainControls& ui = MainUi();
    ui.编辑框2->setText(g_saveFolder);
    ui.组合框3->setCurrentIndex(0);
    ui.滑块条1->setValue(kQuality / 10);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    SetProgramDirForTests(dir.path());
    QDir().mkpath(dir.filePath(QStringLiteral("desktop")));
    SetDesktopDirForTests(dir.filePath(QStringLiteral("desktop")));
    {
        QFile ini(dir.filePath(QStringLiteral("boot.ini")));
        ini.open(QIODevice::WriteOnly);
        ini.write(ToGbk(QStringLiteral("[设置]\r\n快捷方式=0\r\n提示信息1=1\r\n")));
    }
    SetDialogResponder([](const DialogCall&) { return DialogAnswer{}; });
    SetWaitStepScale(0);
    qint64 seconds = 0;
    const QDateTime start(QDate(2026, 1, 9), QTime(8, 0, 0));
    SetSaveClockForTests([&] { return start.addSecs(seconds++); });
    InitGlobals();
    std::unique_ptr<QMainWindow> window = CreateMainWindow();
    PreparePage(dir);

    std::vector<char*> args(argv, argv + argc);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RegisterBenchmark("nine_parts_jpeg80/split_and_save_all", Paired)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
    RatioReporter rep;
    // The split window is modal: the runs happen while it is on screen (its opening runs
    // events before).
    std::function<void()> runOnceShown = [&] {
        if (!SplitUi() || !SplitUi()->window->isVisible()) {
            QTimer::singleShot(0, runOnceShown);
            return;
        }
        benchmark::RunSpecifiedBenchmarks(&rep);
        SplitUi()->window->close();
    };
    QTimer::singleShot(0, runOnceShown);
    OnSplitNinePartsMenuSelected();
    std::printf("\nMedian ratio, ours / nine reference saves (libjpeg-turbo tjCompress2 reading the BMP "
                "and writing the file):\n  %-40s %.3f  limit %.1f  %s\n",
                "nine_parts_jpeg80/split_and_save_all", rep.ratio, kLimit,
                rep.ratio >= 0 && rep.ratio <= kLimit ? "ok" : "TOO SLOW");
    benchmark::Shutdown();
    DestroyMainWindow(std::move(window));
    ReleaseGlobals();
    return 0;
}
