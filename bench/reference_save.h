#pragma once
// The page the save benchmarks encode and the reference they are measured against: an A4 page
// at 300 dpi, and libjpeg-turbo's tjCompress2 straight from a BMP file's bottom-up BGR rows.
#include "platform/bmp_codec.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

#include <turbojpeg.h>

#include <cmath>
#include <cstdio>
#include <random>

namespace reference_save {

constexpr int kWidth = 2480;
constexpr int kHeight = 3508;

// Smooth colour fields, a few hard-edged shapes and sensor-like noise: compresses like a photo.
inline QImage PhotoLikePage()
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

inline void WriteAll(const QString& path, const unsigned char* data, size_t size)
{
    FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    std::fwrite(data, 1, size, f);
    std::fclose(f);
}

// The reference save of a BMP file's bytes: tjCompress2 at 4:2:0 from its rows, then the file
// written.
inline bool Jpeg(const QByteArray& bmp, int quality, const QString& target)
{
    BmpInfo info;
    if (!ReadBmpInfo(bmp, &info)) return false;
    tjhandle tj = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const int rc = tjCompress2(tj, reinterpret_cast<const unsigned char*>(bmp.constData()) + info.dataOffset,
                               info.width, int(info.rowBytes), info.height, TJPF_BGR, &jpeg, &size,
                               TJSAMP_420, quality, TJFLAG_BOTTOMUP);
    tjDestroy(tj);
    if (rc == 0) WriteAll(target, jpeg, size);
    tjFree(jpeg);
    return rc == 0;
}

}  // namespace reference_save
