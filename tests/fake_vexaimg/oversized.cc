// An image library whose every image comes back too large to be a picture: its saved files
// claim 40000 x 1 pixels. Loaded by the tests through the library path seam.
#include <cstdint>
#include <cstdio>
#include <cstring>

// Exports a C interface of stubs that keep no image: a handle is just a number, which the editing
// calls hand back or ignore. The size queries and the file written by SaveFile agree on the same
// dimensions, so a caller meets the excessive width whichever way it asks.
#define EXPORT extern "C" __attribute__((visibility("default")))

using i32 = std::int32_t;

EXPORT i32 LoadFile(const char*) { return 7; }
EXPORT i32 SaveFile(i32, const char* path)
{
    // Bytes not set below stay zero, which BMP reads as no compression and no palette.
    unsigned char header[54] = {'B', 'M'};
    // Copies in host byte order, which matches BMP's little-endian fields only on a little-endian
    // machine.
    auto put32 = [&](int at, std::uint32_t v) { std::memcpy(header + at, &v, 4); };
    put32(2, 54 + 120000);
    put32(10, 54);
    put32(14, 40);
    // 40000 pixels of 3 bytes make 120000, already a multiple of 4, so the row needs no padding.
    put32(18, 40000);
    put32(22, 1);
    header[26] = 1;
    header[28] = 24;
    put32(34, 120000);
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return 0;
    std::fwrite(header, 1, sizeof header, f);
    // Static storage keeps this zeroed row off the stack.
    static unsigned char row[120000];
    std::fwrite(row, 1, sizeof row, f);
    std::fclose(f);
    return 1;
}
EXPORT i32 Height(i32) { return 1; }
EXPORT i32 Width(i32) { return 40000; }
EXPORT i32 getpixel(i32, i32, i32) { return 0; }
EXPORT i32 channels(i32) { return 3; }
EXPORT i32 imgcopyto(i32 h) { return h; }
EXPORT i32 setpixel(i32, i32, i32, i32) { return 1; }
EXPORT i32 gray(i32 h, i32) { return h; }
EXPORT i32 binary(i32 h, i32, i32) { return h; }
EXPORT void setto(i32, i32) {}
EXPORT i32 resize(i32 h, i32, i32, i32, i32) { return h; }
EXPORT i32 cut(i32 h, const void*, const void*, i32) { return h; }
EXPORT void imgnot(i32) {}
EXPORT float correct(i32, i32) { return 1.0f; }
EXPORT i32 rotate(i32 h, float, float, i32, i32) { return h; }
EXPORT void show(i32, const char*, i32) {}
EXPORT void match(i32, i32, void*, float* score, i32)
{
    if (score) *score = -1.0f;
}
EXPORT void gethash(i32, char*, i32) {}
EXPORT void drawline(i32, const void*, const void*, i32, i32) {}
EXPORT void drawrectangle(i32, const void*, const void*, i32, i32) {}
EXPORT void drawcircle(i32, const void*, i32, i32, i32) {}
EXPORT void Release(i32) {}
