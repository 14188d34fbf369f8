#include "platform/image_converter.h"

#include "platform/bmp_codec.h"

#include <QFile>
#include <QImage>
#include <QTemporaryFile>

#include <png.h>
#include <sys/stat.h>
#include <turbojpeg.h>

#include <algorithm>
#include <csetjmp>
#include <vector>

static_assert(kPngRowFilter == PNG_FILTER_UP);
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "RGB32 scanlines are read as B, G, R, X bytes");

namespace {

quint32 U32At(const QByteArray& b, int at)
{
    const auto* p = reinterpret_cast<const uchar*>(b.constData()) + at;
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

// The source file's bytes. Mapped where the file allows it: a page read into fresh memory
// costs more than its JPEG encoding. The source is the program's own temporary file, which
// nothing shortens while it is converted.
struct SourceFile {
    QFile file;
    QByteArray bytes;  // the mapping, or a copy when the file cannot be mapped
};

bool OpenSource(const QString& path, SourceFile* src, BmpInfo* info)
{
    src->file.setFileName(path);
    if (!src->file.open(QIODevice::ReadOnly)) return false;
    const qint64 size = src->file.size();
    if (const uchar* mapped = size > 0 ? src->file.map(0, size) : nullptr)
        src->bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), size);
    else
        src->bytes = src->file.readAll();
    return ReadBmpInfo(src->bytes, info);
}

// The source's pixels as rows of B, G, R (and a fourth filler byte when bytesPerPixel is 4).
// 24- and 32-bit files are used in place; palette files are decoded first.
struct SourcePixels {
    SourceFile source;
    QImage decoded;
    BmpInfo info;
    const uchar* data = nullptr;  // the row stored first
    qsizetype rowBytes = 0;
    int bytesPerPixel = 0;
    bool bottomUp = false;

    const uchar* Row(int y) const
    {
        const int stored = bottomUp ? info.height - 1 - y : y;
        return data + static_cast<qsizetype>(stored) * rowBytes;
    }
};

// The pixels of source bytes already open in src->source.bytes.
bool UseSourceBytes(SourcePixels* src)
{
    if (!ReadBmpInfo(src->source.bytes, &src->info)) return false;
    const BmpInfo& info = src->info;
    if (info.bitsPerPixel == 24 || info.bitsPerPixel == 32) {
        src->data = reinterpret_cast<const uchar*>(src->source.bytes.constData()) + info.dataOffset;
        src->rowBytes = info.rowBytes;
        src->bytesPerPixel = info.bitsPerPixel / 8;
        src->bottomUp = !info.topDown;
        return true;
    }
    src->decoded = DecodeBmp(src->source.bytes);
    if (src->decoded.isNull()) return false;
    src->data = src->decoded.constBits();
    src->rowBytes = src->decoded.bytesPerLine();
    src->bytesPerPixel = 4;
    src->bottomUp = false;
    return true;
}

bool LoadSource(const QString& path, SourcePixels* src)
{
    BmpInfo info;
    return OpenSource(path, &src->source, &info) && UseSourceBytes(src);
}

// The mode an ordinary new file gets under the process's umask. Read from /proc rather than
// by setting the umask, which would race with other threads creating files.
mode_t NewFileMode()
{
    mode_t mask = 022;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (!line.startsWith("Umask:")) continue;
            bool ok = false;
            const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok) mask = static_cast<mode_t>(value & 0777);
        }
    }
    return static_cast<mode_t>(0666 & ~mask);
}

int WriteTarget(const QString& path, const char* data, qsizetype size)
{
    QTemporaryFile f(path + QStringLiteral(".XXXXXX"));
    if (!f.open()) return kConvertTargetUnwritable;
    // A temporary file is created 0600; the saved picture is an ordinary file. Folders that
    // keep no modes (FAT) refuse the change, which costs nothing there.
    (void)::fchmod(f.handle(), NewFileMode());
    if (f.write(data, size) != size || !f.flush()) return kConvertTargetUnwritable;
    // rename() closes the file first and fails on a late write error too.
    if (!f.rename(path)) return kConvertTargetUnwritable;
    f.setAutoRemove(false);
    return kConvertOk;
}

// A 24-bit bottom-up file with a 40-byte header, pixels at 54 and every size field right.
bool IsOwnBmpLayout(const QByteArray& file, const BmpInfo& info)
{
    const quint64 dataSize = quint64(info.rowBytes) * quint64(info.height);
    return info.bitsPerPixel == 24 && !info.topDown && info.dataOffset == 54 &&
           U32At(file, 14) == 40 && U32At(file, 30) == 0 &&
           quint64(file.size()) == 54 + dataSize && U32At(file, 2) == quint64(file.size()) &&
           U32At(file, 34) == dataSize;
}

void AppendPngBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<QByteArray*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
}

void FlushNothing(png_structp) {}

// Kept free of objects with destructors: libpng reports errors by longjmp.
bool EncodePng(png_bytepp rows, int width, int height, bool hasFiller, QByteArray* out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop pngInfo = png_create_info_struct(png);
    if (!pngInfo) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &pngInfo);
        return false;
    }
    png_set_write_fn(png, out, AppendPngBytes, FlushNothing);
    png_set_compression_level(png, kPngCompressionLevel);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, kPngRowFilter);
    png_set_IHDR(png, pngInfo, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, pngInfo);
    png_set_bgr(png);
    if (hasFiller) png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_write_image(png, rows);
    png_write_end(png, pngInfo);
    png_destroy_write_struct(&png, &pngInfo);
    return true;
}

// Hands the JPEG to write(data, size) and returns what it returns.
template <typename Write>
int EncodeJpeg(const SourcePixels& src, int quality, Write write)
{
    tjhandle tj = tjInitCompress();
    if (!tj) return kConvertEncoderFailed;
    unsigned char* jpeg = nullptr;
    unsigned long jpegSize = 0;
    const int flags = src.bottomUp ? TJFLAG_BOTTOMUP : 0;
    const int rc = tjCompress2(tj, src.data, src.info.width, static_cast<int>(src.rowBytes),
                               src.info.height, src.bytesPerPixel == 3 ? TJPF_BGR : TJPF_BGRX,
                               &jpeg, &jpegSize, TJSAMP_420, std::clamp(quality, 10, 100), flags);
    tjDestroy(tj);
    int result = kConvertEncoderFailed;
    if (rc == 0) result = write(reinterpret_cast<const char*>(jpeg), qsizetype(jpegSize));
    tjFree(jpeg);
    return result;
}

int EncodePngOf(const SourcePixels& src, QByteArray* png)
{
    std::vector<png_bytep> rows(static_cast<size_t>(src.info.height));
    for (int y = 0; y < src.info.height; ++y) rows[size_t(y)] = const_cast<png_bytep>(src.Row(y));
    png->reserve(src.info.width * 3 * qsizetype(src.info.height) / 2);
    return EncodePng(rows.data(), src.info.width, src.info.height, src.bytesPerPixel == 4, png) ? kConvertOk
                                                                                                : kConvertEncoderFailed;
}

}  // namespace

int ConvertBmpToJpeg(const QString& source, const QString& target, int quality)
{
    SourcePixels src;
    if (!LoadSource(source, &src)) return kConvertSourceUnreadable;
    return EncodeJpeg(src, quality, [&](const char* data, qsizetype size) { return WriteTarget(target, data, size); });
}

int EncodeBmpBytes(const QByteArray& source, int format, int quality, QByteArray* out)
{
    SourcePixels src;
    src.source.bytes = source;
    if (!UseSourceBytes(&src)) return kConvertSourceUnreadable;
    if (format == 0)
        return EncodeJpeg(src, quality, [&](const char* data, qsizetype size) {
            *out = QByteArray(data, size);
            return kConvertOk;
        });
    return EncodePngOf(src, out);
}

int WriteConvertedFile(const QString& target, const QByteArray& bytes)
{
    return WriteTarget(target, bytes.constData(), bytes.size());
}


int ConvertBmpToBmp(const QString& source, const QString& target)
{
    SourceFile src;
    BmpInfo info;
    if (!OpenSource(source, &src, &info)) return kConvertSourceUnreadable;
    if (IsOwnBmpLayout(src.bytes, info)) return WriteTarget(target, src.bytes.constData(), src.bytes.size());
    const QByteArray bytes = EncodeBmp24(DecodeBmp(src.bytes));
    if (bytes.isEmpty()) return kConvertSourceUnreadable;
    return WriteTarget(target, bytes.constData(), bytes.size());
}

int ConvertBmpToPng24(const QString& source, const QString& target)
{
    SourcePixels src;
    if (!LoadSource(source, &src)) return kConvertSourceUnreadable;
    QByteArray png;
    const int result = EncodePngOf(src, &png);
    return result == kConvertOk ? WriteTarget(target, png.constData(), png.size()) : result;
}
