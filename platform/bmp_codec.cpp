/*
 * Converts between BMP file bytes and Qt images. Reading goes through ReadBmpInfo, which checks
 * the headers against the buffer length before DecodeBmp or BmpSize use a field, so the pixel
 * loops need no bounds checks of their own. Writing has two layers: NewBmp24 allocates the file
 * and fills in its headers, then WriteBmp24Row fills one row at a time. EncodeBmp24 runs both for
 * a whole image; a caller with rows of its own can do the same.
 */
#include "platform/bmp_codec.h"

#include <QSysInfo>

#include <cstring>

namespace {

// These helpers go byte by byte, so neither the host's byte order nor the alignment of p matters.
quint16 U16(const uchar* p) { return static_cast<quint16>(p[0] | (p[1] << 8)); }
quint32 U32(const uchar* p)
{
    return static_cast<quint32>(p[0]) | (static_cast<quint32>(p[1]) << 8) |
           (static_cast<quint32>(p[2]) << 16) | (static_cast<quint32>(p[3]) << 24);
}
void Put16(uchar* p, quint16 v) { p[0] = uchar(v); p[1] = uchar(v >> 8); }
void Put32(uchar* p, quint32 v)
{
    p[0] = uchar(v); p[1] = uchar(v >> 8); p[2] = uchar(v >> 16); p[3] = uchar(v >> 24);
}

}  // namespace

// info is written only after the last check, so on false it keeps what it held.
bool ReadBmpInfo(const QByteArray& bytes, BmpInfo* info)
{
    const qsizetype n = bytes.size();
    // The 14-byte file header plus the smallest accepted info header; the fixed fields read below
    // all end before byte 54.
    if (n < 54) return false;
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    if (p[0] != 'B' || p[1] != 'M') return false;
    const quint32 offset = U32(p + 10);
    const quint32 headerSize = U32(p + 14);
    if (headerSize < 40 || headerSize > 124) return false;
    if (14ull + headerSize > static_cast<quint64>(n)) return false;
    const qint32 w = static_cast<qint32>(U32(p + 18));
    const qint32 h = static_cast<qint32>(U32(p + 22));
    const quint16 planes = U16(p + 26);
    const quint16 bpp = U16(p + 28);
    const quint32 compression = U32(p + 30);
    if (planes != 1) return false;
    if (bpp != 1 && bpp != 8 && bpp != 24 && bpp != 32) return false;
    // BI_RGB everywhere; BI_BITFIELDS only for 32 bits with the usual masks.
    if (compression != 0 && !(compression == 3 && bpp == 32)) return false;
    if (w <= 0 || h == 0 || h == INT32_MIN) return false;
    const qint64 height = h < 0 ? -static_cast<qint64>(h) : h;
    if (w > kMaxBmpSide || height > kMaxBmpSide) return false;
    if (static_cast<qint64>(w) * height > kMaxBmpPixels) return false;
    // Rows are padded to whole 32-bit words: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 =
    // 8 words, so 32 bytes.
    const quint64 rowBytes = ((static_cast<quint64>(w) * bpp + 31) / 32) * 4;
    if (offset < 14 + headerSize) return false;
    if (bpp <= 8) {
        quint32 colours = U32(p + 46);
        // Zero stands for a full palette, 2 or 256 entries. The limit on the next line also keeps
        // DecodeBmp inside its 256-entry table.
        if (colours == 0) colours = 1u << bpp;
        if (colours > (1u << bpp)) return false;
        if (14ull + headerSize + 4ull * colours > offset) return false;
    }
    // Summed in 64 bits because offset alone can come close to the 32-bit limit. Once this holds,
    // every row, padding included, lies inside the buffer.
    if (static_cast<quint64>(offset) + rowBytes * static_cast<quint64>(height) > static_cast<quint64>(n))
        return false;
    if (compression == 3) {
        // The three masks follow a 40-byte header or sit in a header of 52 bytes or more; any
        // size between would cut them.
        if (headerSize > 40 && headerSize < 52) return false;
        if (headerSize == 40 && offset < 54 + 12) return false;
        // Both header forms reach here with at least 66 bytes present: a header of 52 or more ends
        // at 66 or later, and after a 40-byte one the pixel data starts no earlier.
        if (U32(p + 54) != 0x00FF0000u || U32(p + 58) != 0x0000FF00u || U32(p + 62) != 0x000000FFu)
            return false;
    }
    info->width = w;
    info->height = static_cast<int>(height);
    info->bitsPerPixel = bpp;
    info->topDown = h < 0;
    info->dataOffset = offset;
    info->rowBytes = static_cast<quint32>(rowBytes);
    return true;
}

bool BmpSize(const QByteArray& bytes, int* width, int* height)
{
    BmpInfo info;
    if (!ReadBmpInfo(bytes, &info)) return false;
    if (width) *width = info.width;
    if (height) *height = info.height;
    return true;
}

QImage DecodeBmp(const QByteArray& bytes)
{
    BmpInfo info;
    if (!ReadBmpInfo(bytes, &info)) return {};
    QImage img(info.width, info.height, QImage::Format_RGB32);
    if (img.isNull()) return {};
    const auto* base = reinterpret_cast<const uchar*>(bytes.constData());
    // Zeroed in full, so a pixel index beyond the file's own colours finds a zero entry.
    QRgb palette[256] = {};
    if (info.bitsPerPixel <= 8) {
        const quint32 headerSize = U32(base + 14);
        quint32 colours = U32(base + 46);
        if (colours == 0) colours = 1u << info.bitsPerPixel;
        const uchar* pal = base + 14 + headerSize;
        // Palette entries take four bytes: blue, green, red and one that is ignored.
        for (quint32 i = 0; i < colours; ++i)
            palette[i] = qRgb(pal[4 * i + 2], pal[4 * i + 1], pal[4 * i]);
    }
    for (int y = 0; y < info.height; ++y) {
        // In a bottom-up file of 10 rows, image row 0 comes from stored row 9.
        const int srcRow = info.topDown ? y : info.height - 1 - y;
        const uchar* s = base + info.dataOffset + static_cast<quint64>(srcRow) * info.rowBytes;
        auto* d = reinterpret_cast<QRgb*>(img.scanLine(y));
        switch (info.bitsPerPixel) {
        case 24:
            for (int x = 0; x < info.width; ++x, s += 3) d[x] = 0xFF000000u | (s[2] << 16) | (s[1] << 8) | s[0];
            break;
        case 32:
            // The fourth byte is ignored and the pixel made opaque.
            for (int x = 0; x < info.width; ++x, s += 4) d[x] = 0xFF000000u | (s[2] << 16) | (s[1] << 8) | s[0];
            break;
        case 8:
            for (int x = 0; x < info.width; ++x) d[x] = palette[s[x]];
            break;
        case 1:
            // The leftmost pixel is the highest bit: x = 10 reads byte 1, bit 5.
            for (int x = 0; x < info.width; ++x) d[x] = palette[(s[x >> 3] >> (7 - (x & 7))) & 1];
            break;
        }
    }
    return img;
}

quint32 Bmp24RowBytes(int width)
{
    // Five pixels need 15 bytes and get 16.
    return ((static_cast<quint32>(width) * 24 + 31) / 32) * 4;
}

QByteArray NewBmp24(int width, int height)
{
    if (width <= 0 || height <= 0) return {};
    const quint32 dataSize = Bmp24RowBytes(width) * static_cast<quint32>(height);
    // The pixel area starts with arbitrary bytes, so the caller must write every row with its
    // padding.
    QByteArray out(static_cast<qsizetype>(54 + dataSize), Qt::Uninitialized);
    auto* p = reinterpret_cast<uchar*>(out.data());
    // Leaves compression, the reserved fields and the colour counts at zero, as plain uncompressed
    // data needs.
    std::memset(p, 0, 54);
    p[0] = 'B';
    p[1] = 'M';
    Put32(p + 2, 54 + dataSize);
    Put32(p + 10, 54);
    Put32(p + 14, 40);
    Put32(p + 18, static_cast<quint32>(width));
    // A positive height declares the rows bottom-up, the order EncodeBmp24 writes them in.
    Put32(p + 22, static_cast<quint32>(height));
    Put16(p + 26, 1);
    Put16(p + 28, 24);
    Put32(p + 34, dataSize);
    Put32(p + 38, 2835);  // 72 dpi
    Put32(p + 42, 2835);
    return out;
}

void WriteBmp24Row(const QRgb* s, int w, quint32 rowBytes, uchar* d)
{
    int x = 0;
    // Four pixels (blue, green, red in their low bytes) make three 32-bit words.
    for (; x + 4 <= w; x += 4) {
        const quint32 c0 = s[x], c1 = s[x + 1], c2 = s[x + 2], c3 = s[x + 3];
        // The bytes come out as B0 G0 R0 B1, G1 R1 B2 G2, R2 B3 G3 R3. The shifts and masks drop
        // each pixel's top byte.
        const quint32 words[3] = {(c0 & 0xFFFFFFu) | c1 << 24, ((c1 >> 8) & 0xFFFFu) | c2 << 16,
                                  ((c2 >> 16) & 0xFFu) | c3 << 8};
        // A little-endian host already holds the words in file order; elsewhere they are split
        // from the low byte up.
        if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
            std::memcpy(d, words, 12);
        } else {
            for (int i = 0; i < 12; ++i) d[i] = uchar(words[i / 4] >> (8 * (i % 4)));
        }
        d += 12;
    }
    for (; x < w; ++x) {
        const QRgb c = s[x];
        d[0] = uchar(c);
        d[1] = uchar(c >> 8);
        d[2] = uchar(c >> 16);
        d += 3;
    }
    // Padding is cleared because the buffer from NewBmp24 is not: with w = 5 this writes one zero,
    // for byte 15.
    for (quint32 pad = static_cast<quint32>(w) * 3; pad < rowBytes; ++pad) *d++ = 0;
}

QByteArray EncodeBmp24(const QImage& image)
{
    if (image.isNull()) return {};
    // ARGB32 has the same pixel layout, so it is used without a conversion; its alpha is dropped,
    // not blended.
    const QImage src = (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32)
                           ? image
                           : image.convertToFormat(QImage::Format_RGB32);
    const int w = src.width(), h = src.height();
    QByteArray out = NewBmp24(w, h);
    if (out.isEmpty()) return {};
    const quint32 rowBytes = Bmp24RowBytes(w);
    auto* p = reinterpret_cast<uchar*>(out.data());
    for (int y = 0; y < h; ++y)
        WriteBmp24Row(reinterpret_cast<const QRgb*>(src.constScanLine(h - 1 - y)), w, rowBytes,
                      p + 54 + static_cast<quint64>(y) * rowBytes);
    return out;
}
