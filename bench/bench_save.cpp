// Saving an A4 page at 300 dpi as JPEG (quality 80 and 100) and PNG: the converter against
// libjpeg-turbo's and libpng's own encoders on the same BMP file, the whole save with its
// "photo.tem" round trip against the same reference, and QImageWriter for comparison.
#include "bench/paired.h"
#include "bench/reference_save.h"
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

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

QTemporaryDir* g_dir = nullptr;
QString g_source;     // the page as a BMP file without extension
QByteArray g_page;    // the same bytes in memory

QString Out(const char* name)
{
    return g_dir->filePath(QString::fromLatin1(name));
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

// One save of the page, as each contender does it. Each removes its earlier output first, so
// every run creates a new file as a real save does.
using Operation = paired::Check;

// Reference: map the BMP, tjCompress2 straight from its bottom-up BGR rows, write the file.
bool ReferenceJpeg(int quality)
{
    QFile::remove(Out("reference.jpg"));
    const Mapped source(g_source);
    return reference_save::Jpeg(source.bytes, quality, Out("reference.jpg"));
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

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    SetProgramDirForTests(dir.path());
    g_page = EncodeBmp24(reference_save::PhotoLikePage());
    g_source = dir.filePath(QStringLiteral("page"));
    reference_save::WriteAll(g_source, reinterpret_cast<const unsigned char*>(g_page.constData()), size_t(g_page.size()));

    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);  // later arguments may still turn it off
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    const std::vector<Pair> pairs = Pairs();
    for (const Pair& p : pairs) paired::RegisterSummed(p.name, p.ours, p.reference, "a save failed");
    paired::MedianRatios rep;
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
