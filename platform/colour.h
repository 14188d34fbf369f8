#pragma once
// The program's colours are 0x00BBGGRR integers (red in the lowest byte); QRgb is 0xAARRGGBB.
#include <QColor>
#include <QRgb>

constexpr QRgb BgrToRgb(int bgr)
{
    return 0xFF000000u | ((static_cast<quint32>(bgr) & 0xFFu) << 16) | (static_cast<quint32>(bgr) & 0xFF00u) |
           ((static_cast<quint32>(bgr) >> 16) & 0xFFu);
}

constexpr int RgbToBgr(QRgb rgb)
{
    return static_cast<int>(((rgb >> 16) & 0xFFu) | (rgb & 0xFF00u) | ((rgb & 0xFFu) << 16));
}

inline QColor BgrToColor(int bgr) { return QColor::fromRgb(BgrToRgb(bgr)); }

// Copies n pixels of a 32-bit row onto another, leaving the target where the source has the
// colour key (RGB, alpha ignored). Always storing lets the compiler turn the choice into a
// vector blend.
inline void CopyRowExceptKey(quint32* __restrict d, const quint32* __restrict s, int n, quint32 key)
{
    key &= 0xFFFFFFu;
    for (int x = 0; x < n; ++x) d[x] = (s[x] & 0xFFFFFFu) == key ? d[x] : s[x];
}
