#pragma once
// Picture bytes: the bytes of a BMP file. Written always as 24-bit BI_RGB, bottom-up, with a
// 14 + 40-byte header, pixel data at offset 54 and the image-size field filled in; read
// strictly (1, 8, 24 and 32 bits per pixel), every header field checked against the length.
#include <QByteArray>
#include <QImage>

// Largest width or height accepted when reading, and the largest pixel count.
constexpr int kMaxBmpSide = 30000;
constexpr qint64 kMaxBmpPixels = 200'000'000;

struct BmpInfo {
    int width = 0;
    int height = 0;        // always positive; topDown tells the row order
    int bitsPerPixel = 0;
    bool topDown = false;
    quint32 dataOffset = 0;
    quint32 rowBytes = 0;
};

// Parses and checks the headers; false for anything that is not a BMP we read in full.
bool ReadBmpInfo(const QByteArray& bytes, BmpInfo* info);

// Decodes picture bytes into an RGB32 image; a null image on any error.
QImage DecodeBmp(const QByteArray& bytes);

// Encodes an image as 24-bit picture bytes; empty for a null image.
QByteArray EncodeBmp24(const QImage& image);

// 24-bit picture bytes of the given size with the headers written and the pixel rows left to
// the caller: bottom row first at offset 54, each Bmp24RowBytes(width) long (padding included).
// Empty for a size of zero.
QByteArray NewBmp24(int width, int height);
quint32 Bmp24RowBytes(int width);
// One row of such bytes, padding included, from width pixels of an RGB32 scan line.
void WriteBmp24Row(const QRgb* source, int width, quint32 rowBytes, uchar* target);

// Width and height of picture bytes without decoding; false when unreadable.
bool BmpSize(const QByteArray& bytes, int* width, int* height);
