/*
 * Builds a 24-bit BMP in memory from the raw bytes of a scan. For each frame the caller runs
 * BeginFrame, then repeats WritePointer, a read into that room and Commit, and closes with
 * EndFrame; a three-pass scan does this once per colour into the same picture. Commit cuts the
 * bytes into rows and converts them straight into the picture when its height is known, otherwise
 * into grown_, which EndFrame turns upside down into a new picture. TakePicture hands the result
 * over once all three channels are in.
 */
#include "platform/sane_image.h"

#include "platform/bmp_codec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PELORA_HAVE_SSSE3_PATH 1
#endif

namespace {

// A BMP's 14-byte file header and 40-byte info header; the pixel rows follow.
constexpr size_t kHeaderBytes = 54;
// Reads from the device come in pieces of about this size.
constexpr size_t kPendingBytes = size_t(1) << 18;

// Sample i of a row as 0..255. Depth 16 samples are in the host's byte order.
template <int Depth>
inline unsigned char Sample(const unsigned char* row, int i)
{
    if constexpr (Depth == 8) {
        return row[i];
    } else if constexpr (Depth == 16) {
        uint16_t v;
        std::memcpy(&v, row + 2 * i, 2);
        // Keeps the high byte, so 0x80FF becomes 0x80. The copy through memcpy lets the row start
        // at any address.
        return static_cast<unsigned char>(v >> 8);
    } else {
        // The leftmost sample is the top bit: sample 10 is bit 5 of byte 1.
        return ((row[i >> 3] >> (7 - (i & 7))) & 1) ? 255 : 0;
    }
}

// The unnamed last parameter gives the converters one signature; ChannelRow is the one that needs
// it.
template <int Depth>
void GreyRow(const unsigned char* s, unsigned char* d, int w, int)
{
    for (int x = 0; x < w; ++x, d += 3) {
        // In line art a set bit is black ink; in colour and multi-bit grey it is light.
        unsigned char v = Sample<Depth>(s, x);
        if constexpr (Depth == 1) v = static_cast<unsigned char>(255 - v);
        d[0] = d[1] = d[2] = v;
    }
}

template <int Depth>
void RgbRow(const unsigned char* s, unsigned char* d, int w, int)
{
    for (int x = 0; x < w; ++x, d += 3) {
        // BMP pixels are stored blue, green, red, the reverse of the scanner's order.
        d[0] = Sample<Depth>(s, 3 * x + 2);
        d[1] = Sample<Depth>(s, 3 * x + 1);
        d[2] = Sample<Depth>(s, 3 * x);
    }
}

#ifdef PELORA_HAVE_SSSE3_PATH
// The common colour case, five pixels per shuffle. Each store spills one byte into the next
// pixel, which the next step (or the tail) writes again, so nothing lands outside the row.
__attribute__((target("ssse3"))) void RgbRow8Shuffled(const unsigned char* s, unsigned char* d, int w, int)
{
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    int x = 0;
    // A step touches 16 bytes but finishes 15, so a sixth pixel must exist. With w = 10 the step
    // at x = 0 runs, the one at 5 does not, and the last five pixels go to the plain loop.
    for (; x + 6 <= w; x += 5) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 3 * x), _mm_shuffle_epi8(v, order));
    }
    RgbRow<8>(s + 3 * x, d + 3 * x, w - x, 0);
}
#endif

SaneImageBuilder::RowConverter ColourRow8()
{
#ifdef PELORA_HAVE_SSSE3_PATH
    // Checked at run time because the shuffled version uses instructions that a processor without
    // SSSE3 cannot execute.
    if (__builtin_cpu_supports("ssse3")) return RgbRow8Shuffled;
#endif
    return RgbRow<8>;
}

template <int Depth>
void ChannelRow(const unsigned char* s, unsigned char* d, int w, int lane)
{
    // Writes one byte of each pixel and leaves the other two, so the three passes add up in the
    // same row.
    for (int x = 0; x < w; ++x) d[3 * x + lane] = Sample<Depth>(s, x);
}


// Counts on BeginFrame having refused depths other than 1, 8 and 16, as anything else would be
// treated as 16 here.
SaneImageBuilder::RowConverter ConverterFor(const SANE_Parameters& p)
{
    const int d = p.depth;
    switch (p.format) {
    case SANE_FRAME_GRAY: return d == 1 ? GreyRow<1> : d == 8 ? GreyRow<8> : GreyRow<16>;
    case SANE_FRAME_RGB: return d == 1 ? RgbRow<1> : d == 8 ? ColourRow8() : RgbRow<16>;
    default: return d == 1 ? ChannelRow<1> : d == 8 ? ChannelRow<8> : ChannelRow<16>;
    }
}

unsigned ChannelBit(SANE_Frame f)
{
    switch (f) {
    case SANE_FRAME_RED: return 1;
    case SANE_FRAME_GREEN: return 2;
    case SANE_FRAME_BLUE: return 4;
    // Grey and RGB frames fill all three channels at once.
    default: return 7;
    }
}

}  // namespace

bool SaneImageBuilder::BeginFrame(const SANE_Parameters& p)
{
    const bool single = p.format == SANE_FRAME_RED || p.format == SANE_FRAME_GREEN || p.format == SANE_FRAME_BLUE;
    if (p.format != SANE_FRAME_GRAY && p.format != SANE_FRAME_RGB && !single) return false;
    if (p.depth != 1 && p.depth != 8 && p.depth != 16) return false;
    // A line count of -1 stands for a height not known in advance.
    if (p.pixels_per_line <= 0 || p.pixels_per_line > kMaxBmpSide || p.lines == 0 || p.lines < -1)
        return false;
    const int samples = p.format == SANE_FRAME_RGB ? 3 : 1;
    // Rounds up to whole bytes: 100 pixels of line art need (100 + 7) / 8 = 13. The device may pad
    // its rows beyond that, within the bound below.
    const qint64 needed = (static_cast<qint64>(p.pixels_per_line) * samples * p.depth + 7) / 8;
    if (p.bytes_per_line < needed || p.bytes_per_line > needed + 4096) return false;
    const qint64 maxLines = std::min<qint64>(kMaxBmpSide, kMaxBmpPixels / p.pixels_per_line);
    if (p.lines > maxLines) return false;
    // The channel frames of a three-pass scan must match the first one.
    if (!picture_.isEmpty() && (!single || p.pixels_per_line != width_)) return false;
    if (picture_.isEmpty()) channels_ = 0;

    params_ = p;
    convert_ = ConverterFor(p);
    lane_ = p.format == SANE_FRAME_RED ? 2 : p.format == SANE_FRAME_GREEN ? 1 : 0;
    // Based on the largest height allowed, not the announced one; it bounds how far a frame of
    // unknown height can grow.
    limit_ = static_cast<size_t>(p.bytes_per_line) * static_cast<size_t>(maxLines);
    received_ = 0;
    rows_ = 0;
    pendingUsed_ = 0;
    // Commit leaves less than one row behind, so the extra row keeps more than kPendingBytes free
    // for the next read.
    pending_.resize(kPendingBytes + static_cast<size_t>(p.bytes_per_line));
    grown_.clear();
    // The frame that starts a picture decides its height; later colour passes must fit into it.
    ownsHeight_ = picture_.isEmpty();
    if (ownsHeight_) width_ = p.pixels_per_line;
    return !ownsHeight_ || p.lines < 0 || Allocate(p.lines);
}

bool SaneImageBuilder::Allocate(int height)
{
    picture_ = NewBmp24(width_, height);
    if (picture_.isEmpty()) return false;
    height_ = height;
    // Padding, and the lanes a three-pass scan has yet to send, start black.
    const size_t rowBytes = Bmp24RowBytes(width_);
    const size_t pad = rowBytes - 3 * static_cast<size_t>(width_);
    unsigned char* pixels = reinterpret_cast<unsigned char*>(picture_.data()) + kHeaderBytes;
    if (ChannelBit(params_.format) != 7)
        std::memset(pixels, 0, rowBytes * static_cast<size_t>(height));
    else if (pad)
        for (int y = 0; y < height; ++y) std::memset(pixels + (y + 1) * rowBytes - pad, 0, pad);
    return true;
}

unsigned char* SaneImageBuilder::WritePointer(size_t* room)
{
    *room = pending_.size() - pendingUsed_;
    return pending_.data() + pendingUsed_;
}

// Returns null for rows below the known height. The pointer is good until the next call, which may
// move grown_.
unsigned char* SaneImageBuilder::RowTarget(int y)
{
    const size_t rowBytes = Bmp24RowBytes(width_);
    if (!picture_.isEmpty()) {
        if (y >= height_) return nullptr;
        // Picture bytes keep the bottom row first.
        return reinterpret_cast<unsigned char*>(picture_.data()) + kHeaderBytes +
               static_cast<size_t>(height_ - 1 - y) * rowBytes;
    }
    grown_.resize((static_cast<size_t>(y) + 1) * rowBytes, 0);
    return grown_.data() + static_cast<size_t>(y) * rowBytes;
}

// n must not exceed the room WritePointer gave. False means the frame passed its limit, and none
// of the new bytes are converted.
bool SaneImageBuilder::Commit(size_t n)
{
    received_ += n;
    pendingUsed_ += n;
    if (received_ > limit_) return false;
    const size_t bpl = static_cast<size_t>(params_.bytes_per_line);
    size_t at = 0;
    // With rows of 300 bytes and 700 pending, two rows are converted and the last 100 bytes move
    // to the front to wait for the rest of their row.
    for (; pendingUsed_ - at >= bpl; at += bpl) {
        if (unsigned char* row = RowTarget(rows_)) convert_(pending_.data() + at, row, width_, lane_);
        // Rows without a target are counted too, so rows_ can exceed height_.
        ++rows_;
    }
    std::memmove(pending_.data(), pending_.data() + at, pendingUsed_ - at);
    pendingUsed_ -= at;
    return true;
}

bool SaneImageBuilder::EndFrame()
{
    // A partial row still in pending_ is dropped; a frame without one whole row fails.
    if (rows_ <= 0) return false;
    const size_t rowBytes = Bmp24RowBytes(width_);
    if (picture_.isEmpty()) {
        // A frame of unknown height: its rows waited top-down until now.
        if (!Allocate(rows_)) return false;
        auto* pixels = reinterpret_cast<unsigned char*>(picture_.data()) + kHeaderBytes;
        for (int y = 0; y < rows_; ++y)
            std::memcpy(pixels + static_cast<size_t>(rows_ - 1 - y) * rowBytes,
                        grown_.data() + static_cast<size_t>(y) * rowBytes, rowBytes);
        grown_ = {};
    } else if (ownsHeight_ && rows_ < height_) {
        // The device ended early: its rows are the last ones of the bottom-up data.
        const QByteArray full = std::exchange(picture_, NewBmp24(width_, rows_));
        // With 100 rows planned and 80 received, the first 20 rows of the data were not filled, so
        // the copy starts after them.
        std::memcpy(picture_.data() + kHeaderBytes,
                    full.constData() + kHeaderBytes + static_cast<size_t>(height_ - rows_) * rowBytes,
                    static_cast<size_t>(rows_) * rowBytes);
        height_ = rows_;
    }
    // A channel counts once its frame has ended, so the three passes may come in any order.
    channels_ |= ChannelBit(params_.format);
    return true;
}

bool SaneImageBuilder::Complete() const
{
    return !picture_.isEmpty() && channels_ == 7;
}

QByteArray SaneImageBuilder::TakePicture()
{
    if (!Complete()) return {};
    // With the picture moved out as well, the next BeginFrame starts a new one.
    channels_ = 0;
    return std::exchange(picture_, QByteArray());
}
