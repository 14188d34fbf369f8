// Saving an A4 page at 300 dpi as JPEG (quality 80 and 100) and PNG: the converter against
// libjpeg-turbo's and libpng's own encoders on the same BMP file, the whole save with its
// "photo.tem" round trip against the same reference, and QImageWriter for comparison.
#include "picture/saving.h"
#include "platform/bmp_codec.h"
#include "platform/image_converter.h"
#include "platform/paths.h"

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

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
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

// The file's bytes mapped, as the converter takes its source.
struct Mapped {
    explicit Mapped(const QString& path) : file(path)
    {
        if (!file.open(QIODevice::ReadOnly)) return;
        if (const uchar* p = file.map(0, file.size()))
            bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(p), file.size());
    }
    QFile file;
    QByteArray bytes;
};

void WriteAll(const QString& path, const unsigned char* data, size_t size)
{
    FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    std::fwrite(data, 1, size, f);
    std::fclose(f);
}

// One save of the page, as each contender does it. Each removes its earlier output first, so
// every run creates a new file as a real save does.
using Operation = std::function<bool()>;

// Reference: map the BMP, tjCompress2 straight from its bottom-up BGR rows, write the file.
bool ReferenceJpeg(int quality)
{
    QFile::remove(Out("reference.jpg"));
    const Mapped source(g_source);
    const QByteArray& file = source.bytes;
    BmpInfo info;
    if (!ReadBmpInfo(file, &info)) return false;
    tjhandle tj = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const int rc = tjCompress2(tj, reinterpret_cast<const unsigned char*>(file.constData()) + info.dataOffset,
                               info.width, int(info.rowBytes), info.height, TJPF_BGR, &jpeg, &size,
                               TJSAMP_420, quality, TJFLAG_BOTTOMUP);
    tjDestroy(tj);
    if (rc == 0) WriteAll(Out("reference.jpg"), jpeg, size);
    tjFree(jpeg);
    return rc == 0;
}

// Reference: map the BMP, libpng at the converter's level and row filter.
bool ReferencePng()
{
    QFile::remove(Out("reference.png"));
    const Mapped source(g_source);
    const QByteArray& file = source.bytes;
    BmpInfo info;
    if (!ReadBmpInfo(file, &info)) return false;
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
    return true;
}

bool ConverterJpeg(int quality)
{
    QFile::remove(Out("converter.jpg"));
    return ConvertBmpToJpeg(g_source, Out("converter.jpg"), quality) == kConvertOk;
}

bool ConverterPng()
{
    QFile::remove(Out("converter.png"));
    return ConvertBmpToPng24(g_source, Out("converter.png")) == kConvertOk;
}

// The whole save: picture bytes to "photo.tem", converted into the save folder.
bool WholeSave(int format, int quality)
{
    const QString folder = g_dir->filePath(QStringLiteral("saved"));
    QDir().mkpath(folder);
    for (const QString& f : QDir(folder).entryList(QDir::Files)) QFile::remove(folder + '/' + f);
    return SavePictureToFolder(g_page, folder, format, quality, NameMoment::BeforeTempWrite).result == kConvertOk;
}

// QImageWriter on the same file, for the choice of encoder.
bool QtWriter(bool jpeg, int quality)
{
    const QString out = Out(jpeg ? "qt.jpg" : "qt.png");
    QFile::remove(out);
    const QImage img = QImageReader(g_source, "bmp").read();
    QImageWriter writer(out, jpeg ? "jpg" : "png");
    if (jpeg)
        writer.setQuality(quality);
    else
        writer.setCompression(kPngCompressionLevel * 100 / 9 + 1);  // Qt scales zlib 0..9 to 0..100
    return writer.write(img);
}

double Seconds(const Operation& op, bool* ok)
{
    const auto start = std::chrono::steady_clock::now();
    *ok = op() && *ok;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs a contender and the reference alternately, in alternating order, and reports the ratio
// of their summed times: the load of a shared machine drifts, and this way it hits both alike.
void Paired(benchmark::State& state, Operation ours, Operation reference)
{
    double oursTotal = 0, referenceTotal = 0;
    bool ok = true, oursFirst = true;
    for (auto _ : state) {
        if (oursFirst) {
            oursTotal += Seconds(ours, &ok);
            referenceTotal += Seconds(reference, &ok);
        } else {
            referenceTotal += Seconds(reference, &ok);
            oursTotal += Seconds(ours, &ok);
        }
        oursFirst = !oursFirst;
    }
    if (!ok) state.SkipWithError("a save failed");
    state.counters["ratio"] = oursTotal / referenceTotal;
    state.counters["ours_ms"] = 1000 * oursTotal / double(state.iterations());
    state.counters["reference_ms"] = 1000 * referenceTotal / double(state.iterations());
}

struct Pair {
    std::string name;
    Operation ours, reference;
    double limit;  // 0: for comparison only
};

std::vector<Pair> Pairs()
{
    std::vector<Pair> pairs;
    for (int q : {80, 100}) {
        const std::string tag = "jpeg" + std::to_string(q);
        const Operation reference = [q] { return ReferenceJpeg(q); };
        pairs.push_back({tag + "/converter", [q] { return ConverterJpeg(q); }, reference, 1.1});
        pairs.push_back({tag + "/save", [q] { return WholeSave(0, q); }, reference, q == 80 ? 1.1 : 1.4});
        pairs.push_back({tag + "/qimagewriter", [q] { return QtWriter(true, q); }, reference, 0});
    }
    pairs.push_back({"png/converter", ConverterPng, ReferencePng, 1.1});
    pairs.push_back({"png/save", [] { return WholeSave(2, 0); }, ReferencePng, 1.4});
    pairs.push_back({"png/qimagewriter", [] { return QtWriter(false, 0); }, ReferencePng, 0});
    return pairs;
}

// Keeps the median ratio of every pair.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median" && !r.error_occurred) {
                const auto c = r.counters.find("ratio");
                if (c != r.counters.end()) ratios[r.run_name.function_name] = c->second.value;
            }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> ratios;
};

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
    const std::vector<Pair> pairs = Pairs();
    for (const Pair& p : pairs)
        benchmark::RegisterBenchmark(p.name.c_str(), Paired, p.ours, p.reference)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2.0)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    std::printf("\nMedian ratios, ours / reference (reference: libjpeg-turbo tjCompress2 or libpng, "
                "mapping the BMP and writing the file):\n");
    for (const Pair& p : pairs) {
        const auto r = rep.ratios.find(p.name);
        if (r == rep.ratios.end()) continue;
        if (p.limit == 0)
            std::printf("  %-20s %.3f  (for comparison)\n", p.name.c_str(), r->second);
        else
            std::printf("  %-20s %.3f  goal <= %.2f %s\n", p.name.c_str(), r->second, p.limit,
                        r->second <= p.limit ? "ok" : "MISSED");
    }
    benchmark::Shutdown();
    return 0;
}
