#include "platform/sane_image.h"

#include "platform/bmp_codec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

// Sample i of a row as 0..255. Depth 16 samples are in the host's byte order.
template <int Depth>
inline unsigned Sample(const unsigned char* row, int i)
{
    if constexpr (Depth == 8) {
        return row[i];
    } else if constexpr (Depth == 16) {
        uint16_t v;
        std::memcpy(&v, row + 2 * i, 2);
        return v >> 8;
    } else {
        return ((row[i >> 3] >> (7 - (i & 7))) & 1) ? 255u : 0u;
    }
}

template <int Depth>
void GreyRow(const unsigned char* s, QRgb* d, int w)
{
    for (int x = 0; x < w; ++x) {
        // In line art a set bit is black ink; in colour and multi-bit grey it is light.
        unsigned v = Sample<Depth>(s, x);
        if constexpr (Depth == 1) v = 255u - v;
        d[x] = 0xFF000000u | (v * 0x010101u);
    }
}

template <int Depth>
void RgbRow(const unsigned char* s, QRgb* d, int w)
{
    for (int x = 0; x < w; ++x)
        d[x] = 0xFF000000u | (Sample<Depth>(s, 3 * x) << 16) | (Sample<Depth>(s, 3 * x + 1) << 8) |
               Sample<Depth>(s, 3 * x + 2);
}

template <int Depth>
void ChannelRow(const unsigned char* s, QRgb* d, int w, int shift)
{
    const QRgb keep = ~(0xFFu << shift);
    for (int x = 0; x < w; ++x) d[x] = (d[x] & keep) | (Sample<Depth>(s, x) << shift);
}

template <int Depth>
void ConvertFrameRows(const SANE_Parameters& p, const unsigned char* data, QImage& image, int lines)
{
    const int w = image.width();
    const size_t bpl = static_cast<size_t>(p.bytes_per_line);
    const int shift = p.format == SANE_FRAME_RED ? 16 : p.format == SANE_FRAME_GREEN ? 8 : 0;
    for (int y = 0; y < lines; ++y) {
        const unsigned char* s = data + static_cast<size_t>(y) * bpl;
        auto* d = reinterpret_cast<QRgb*>(image.scanLine(y));
        switch (p.format) {
        case SANE_FRAME_GRAY: GreyRow<Depth>(s, d, w); break;
        case SANE_FRAME_RGB: RgbRow<Depth>(s, d, w); break;
        default: ChannelRow<Depth>(s, d, w, shift); break;
        }
    }
}

unsigned ChannelBit(SANE_Frame f)
{
    switch (f) {
    case SANE_FRAME_RED: return 1;
    case SANE_FRAME_GREEN: return 2;
    case SANE_FRAME_BLUE: return 4;
    default: return 7;
    }
}

}  // namespace

bool SaneImageBuilder::BeginFrame(const SANE_Parameters& p)
{
    const bool single = p.format == SANE_FRAME_RED || p.format == SANE_FRAME_GREEN || p.format == SANE_FRAME_BLUE;
    if (p.format != SANE_FRAME_GRAY && p.format != SANE_FRAME_RGB && !single) return false;
    if (p.depth != 1 && p.depth != 8 && p.depth != 16) return false;
    if (p.pixels_per_line <= 0 || p.pixels_per_line > kMaxBmpSide || p.lines == 0 || p.lines < -1)
        return false;
    const int samples = p.format == SANE_FRAME_RGB ? 3 : 1;
    const qint64 needed = (static_cast<qint64>(p.pixels_per_line) * samples * p.depth + 7) / 8;
    if (p.bytes_per_line < needed || p.bytes_per_line > needed + 4096) return false;
    const qint64 maxLines = std::min<qint64>(kMaxBmpSide, kMaxBmpPixels / p.pixels_per_line);
    if (p.lines > maxLines) return false;
    // The channel frames of a three-pass scan must match the first one.
    if (!image_.isNull() && (!single || p.pixels_per_line != image_.width())) return false;
    if (image_.isNull()) channels_ = 0;

    params_ = p;
    limit_ = static_cast<size_t>(p.bytes_per_line) * static_cast<size_t>(maxLines);
    capacity_ = p.lines > 0 ? static_cast<size_t>(p.bytes_per_line) * static_cast<size_t>(p.lines)
                            : std::min<size_t>(limit_, size_t(1) << 20);
    data_.reset(new (std::nothrow) unsigned char[capacity_]);
    used_ = dropped_ = 0;
    inScratch_ = false;
    return data_ != nullptr;
}

unsigned char* SaneImageBuilder::WritePointer(size_t* room)
{
    if (used_ == capacity_ && params_.lines < 0 && capacity_ < limit_) {
        const size_t grown = std::min(limit_, capacity_ * 2);
        std::unique_ptr<unsigned char[]> next(new (std::nothrow) unsigned char[grown]);
        if (next) {
            std::memcpy(next.get(), data_.get(), used_);
            data_ = std::move(next);
            capacity_ = grown;
        }
    }
    inScratch_ = used_ == capacity_;
    if (inScratch_) {
        *room = sizeof scratch_;
        return scratch_;
    }
    *room = capacity_ - used_;
    return data_.get() + used_;
}

bool SaneImageBuilder::Commit(size_t n)
{
    (inScratch_ ? dropped_ : used_) += n;
    return used_ + dropped_ <= limit_;
}

bool SaneImageBuilder::EndFrame()
{
    const size_t bpl = static_cast<size_t>(params_.bytes_per_line);
    qint64 lines = static_cast<qint64>(used_ / bpl);
    if (params_.lines > 0) lines = std::min<qint64>(lines, params_.lines);
    if (lines <= 0 || !data_) return false;
    if (image_.isNull()) {
        image_ = QImage(params_.pixels_per_line, static_cast<int>(lines), QImage::Format_RGB32);
        if (image_.isNull()) return false;
        if (ChannelBit(params_.format) != 7) image_.fill(0xFF000000u);
    }
    ConvertRows(static_cast<int>(std::min<qint64>(lines, image_.height())));
    channels_ |= ChannelBit(params_.format);
    data_.reset();
    capacity_ = used_ = 0;
    return true;
}

void SaneImageBuilder::ConvertRows(int lines)
{
    switch (params_.depth) {
    case 1: ConvertFrameRows<1>(params_, data_.get(), image_, lines); break;
    case 8: ConvertFrameRows<8>(params_, data_.get(), image_, lines); break;
    default: ConvertFrameRows<16>(params_, data_.get(), image_, lines); break;
    }
}

bool SaneImageBuilder::Complete() const
{
    return !image_.isNull() && channels_ == 7;
}

QImage SaneImageBuilder::TakeImage()
{
    if (!Complete()) return {};
    channels_ = 0;
    return std::exchange(image_, QImage());
}
