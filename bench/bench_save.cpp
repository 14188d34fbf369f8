// Saving an A4 page at 300 dpi as JPEG (quality 80 and 100) and PNG: the converter against
// libjpeg-turbo's and libpng's own encoders on the same BMP file, the whole save with its
// "photo.tem" round trip against the same reference, and QImageWriter for comparison.
#include "picture/saving.h"
#include "platform/bmp_codec.h"
#include "platform/image_converter.h"
#include "platform/paths.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <png.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 2480;
constexpr int kHeight = 3508;

QTemporaryDir* g_dir = nullptr;
QString g_source;     // the page as a BMP file without extension
QByteArray g_page;    // the same bytes in memory

QString Out(const char* name)
{
    return g_dir->filePath(QString::fromLatin1(name));
}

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

// Reference: read the BMP, tjCompress2 straight from its bottom-up BGR rows, write the file.
void ReferenceJpeg(benchmark::State& state)
{
    const int quality = int(state.range(0));
    tjhandle tj = tjInitCompress();
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(Out("reference.jpg"));
        state.ResumeTiming();
        const QByteArray file = ReadAll(g_source);
        BmpInfo info;
        ReadBmpInfo(file, &info);
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        tjCompress2(tj, reinterpret_cast<const unsigned char*>(file.constData()) + info.dataOffset,
                    info.width, int(info.rowBytes), info.height, TJPF_BGR, &jpeg, &size, TJSAMP_420,
                    quality, TJFLAG_BOTTOMUP);
        WriteAll(Out("reference.jpg"), jpeg, size);
        tjFree(jpeg);
    }
    tjDestroy(tj);
}

// Reference: read the BMP, libpng at the converter's level and row filter.
void ReferencePng(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(Out("reference.png"));
        state.ResumeTiming();
        const QByteArray file = ReadAll(g_source);
        BmpInfo info;
        ReadBmpInfo(file, &info);
        const auto* base = reinterpret_cast<const unsigned char*>(file.constData()) + info.dataOffset;
        std::vector<png_bytep> rows(size_t(info.height));
        for (int y = 0; y < info.height; ++y)
            rows[size_t(y)] = const_cast<png_bytep>(base + size_t(info.height - 1 - y) * info.rowBytes);
        FILE* f = std::fopen(QFile::encodeName(Out("reference.png")).constData(), "wb");
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop pinfo = png_create_info_struct(png);
        png_init_io(png, f);
        png_set_compression_level(png, kPngCompressionLevel);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, kPngRowFilter);
        png_set_IHDR(png, pinfo, info.width, info.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, pinfo);
        png_set_bgr(png);
        png_write_image(png, rows.data());
        png_write_end(png, pinfo);
        png_destroy_write_struct(&png, &pinfo);
        std::fclose(f);
    }
}

void ConverterJpeg(benchmark::State& state)
{
    const int quality = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(Out("converter.jpg"));
        state.ResumeTiming();
        if (ConvertBmpToJpeg(g_source, Out("converter.jpg"), quality) != kConvertOk)
            state.SkipWithError("conversion failed");
    }
}

void ConverterPng(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(Out("converter.png"));
        state.ResumeTiming();
        if (ConvertBmpToPng24(g_source, Out("converter.png")) != kConvertOk)
            state.SkipWithError("conversion failed");
    }
}

// The whole save: picture bytes to "photo.tem", converted into the save folder.
void WholeSave(benchmark::State& state)
{
    const int format = int(state.range(0));
    const int quality = int(state.range(1));
    const QString folder = g_dir->filePath(QStringLiteral("saved"));
    QDir().mkpath(folder);
    for (auto _ : state) {
        state.PauseTiming();
        for (const QString& f : QDir(folder).entryList(QDir::Files)) QFile::remove(folder + '/' + f);
        state.ResumeTiming();
        const SaveOutcome o = SavePictureToFolder(g_page, folder, format, quality,
                                                  NameMoment::BeforeTempWrite);
        if (o.result != kConvertOk) state.SkipWithError("save failed");
    }
}

// QImageWriter on the same file, for the choice of encoder.
void QtWriter(benchmark::State& state)
{
    const bool jpeg = state.range(0) != 0;
    const int quality = int(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(Out(jpeg ? "qt.jpg" : "qt.png"));
        state.ResumeTiming();
        QImageReader reader(g_source, "bmp");
        const QImage img = reader.read();
        QImageWriter writer(Out(jpeg ? "qt.jpg" : "qt.png"), jpeg ? "jpg" : "png");
        if (jpeg) writer.setQuality(quality);
        else writer.setCompression(kPngCompressionLevel * 100 / 9 + 1);  // Qt scales zlib 0..9 to 0..100
        if (!writer.write(img)) state.SkipWithError("QImageWriter failed");
    }
}

// Other work on the machine makes single runs noisy: the medians of five repetitions, run in
// random interleaved order, count.
void Settings(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);
}

BENCHMARK(ReferenceJpeg)->Name("jpeg/reference")->Arg(80)->Arg(100)->Apply(Settings);
BENCHMARK(ConverterJpeg)->Name("jpeg/converter")->Arg(80)->Arg(100)->Apply(Settings);
BENCHMARK(WholeSave)->Name("jpeg/save")->Args({0, 80})->Args({0, 100})->Apply(Settings);
BENCHMARK(QtWriter)->Name("jpeg/qimagewriter")->Args({1, 80})->Args({1, 100})->Apply(Settings);
BENCHMARK(ReferencePng)->Name("png/reference")->Apply(Settings);
BENCHMARK(ConverterPng)->Name("png/converter")->Apply(Settings);
BENCHMARK(WholeSave)->Name("png/save")->Args({2, 0})->Apply(Settings);
BENCHMARK(QtWriter)->Name("png/qimagewriter")->Args({0, 0})->Apply(Settings);

// Collects the real time of every run so the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median" && !r.error_occurred)
            {
                const std::string key =
                    r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
                times[key] = {r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
            }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, std::pair<double, double>> times;  // real, CPU
};

// limit 0: shown for comparison only.
void PrintRatio(const RatioReporter& rep, const std::string& ours, const std::string& reference,
                double limit)
{
    const auto a = rep.times.find(ours), b = rep.times.find(reference);
    if (a == rep.times.end() || b == rep.times.end()) return;
    const double real = a->second.first / b->second.first;
    const double cpu = a->second.second / b->second.second;
    std::printf("%-24s / %-20s real %.3f  cpu %.3f", ours.c_str(), reference.c_str(), real, cpu);
    if (limit == 0)
        std::printf("  (for comparison)\n");
    else
        std::printf("  limit %.1f %s\n", limit, real <= limit ? "ok" : "TOO SLOW");
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    SetProgramDirForTests(dir.path());
    g_page = EncodeBmp24(PhotoLikePage());
    g_source = dir.filePath(QStringLiteral("page"));
    WriteAll(g_source, reinterpret_cast<const unsigned char*>(g_page.constData()), size_t(g_page.size()));

    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);  // later arguments may still turn it off
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    std::printf("\nRatios of the medians:\n");
    for (const char* q : {"80", "100"}) {
        const std::string ref = std::string("jpeg/reference/") + q;
        PrintRatio(rep, std::string("jpeg/converter/") + q, ref, 1.1);
        PrintRatio(rep, std::string("jpeg/save/0/") + q, ref, 1.4);
        PrintRatio(rep, std::string("jpeg/qimagewriter/1/") + q, ref, 0);
    }
    PrintRatio(rep, "png/converter", "png/reference", 1.1);
    PrintRatio(rep, "png/save/2/0", "png/reference", 1.4);
    PrintRatio(rep, "png/qimagewriter/0/0", "png/reference", 0);
    benchmark::Shutdown();
    return 0;
}
