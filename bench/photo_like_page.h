#pragma once
// The page the save benchmarks encode, an A4 page at 300 dpi that compresses like a photo; the
// straightening tests lay text over it.
#include <QImage>

#include <cmath>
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

}  // namespace reference_save
