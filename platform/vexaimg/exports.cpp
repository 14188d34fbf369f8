// The exported C functions. Every one tolerates an unknown handle (a harmless no-op with its
// failure result) and lets no exception escape into the caller.
#include "platform/bmp_codec.h"
#include "platform/draw_spans.h"
#include "platform/vexaimg/vexaimg.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

using vexaimg::PointRecord;

namespace {

template <typename Result, typename Body>
Result Guarded(Result failure, Body body)
{
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

template <typename Body>
void Guarded(Body body)
{
    try {
        body();
    } catch (...) {
    }
}

QString Text(const char* utf8) { return utf8 ? QString::fromUtf8(utf8) : QString(); }

// Negative means filled; otherwise at least 1 and at most what OpenCV accepts comfortably.
int Thickness(int thickness) { return thickness < 0 ? -1 : std::clamp(thickness, 1, 1000); }

bool Inside(const cv::Mat& m, int x, int y) { return x >= 0 && y >= 0 && x < m.cols && y < m.rows; }

// Paints runs of one row in the colour, for the shape rasterisers.
struct RunPainter {
    cv::Mat& image;
    cv::Scalar colour;
    void operator()(int row, int first, int last) const
    {
        image.row(row).colRange(first, last + 1).setTo(colour);
    }
};

}  // namespace

VEXAIMG_EXPORT std::int32_t LoadFile(const char* path)
{
    if (!path || !*path) return 0;
    return Guarded<std::int32_t>(0, [&] { return vexaimg::Store(vexaimg::ReadImageFile(Text(path))); });
}

VEXAIMG_EXPORT std::int32_t SaveFile(std::int32_t handle, const char* path)
{
    return Guarded<std::int32_t>(0, [&] {
        const cv::Mat m = vexaimg::Find(handle);
        return !m.empty() && path && vexaimg::WriteImageFile(m, Text(path)) ? 1 : 0;
    });
}

VEXAIMG_EXPORT std::int32_t Height(std::int32_t handle)
{
    const cv::Mat m = vexaimg::Find(handle);
    return m.empty() ? -1 : m.rows;
}

VEXAIMG_EXPORT std::int32_t Width(std::int32_t handle)
{
    const cv::Mat m = vexaimg::Find(handle);
    return m.empty() ? -1 : m.cols;
}

VEXAIMG_EXPORT std::int32_t channels(std::int32_t handle)
{
    const cv::Mat m = vexaimg::Find(handle);
    return m.empty() ? -1 : m.channels();
}

// Colour 0x00BBGGRR of pixel (x, y) counted from 0; a grey level g reads as g in every byte.
VEXAIMG_EXPORT std::int32_t getpixel(std::int32_t handle, std::int32_t x, std::int32_t y)
{
    const cv::Mat m = vexaimg::Find(handle);
    if (m.empty() || !Inside(m, x, y)) return -1;
    if (m.channels() == 1) {
        const int g = m.at<uchar>(y, x);
        return g | (g << 8) | (g << 16);
    }
    const cv::Vec3b p = m.at<cv::Vec3b>(y, x);
    return p[2] | (p[1] << 8) | (p[0] << 16);
}

VEXAIMG_EXPORT std::int32_t setpixel(std::int32_t handle, std::int32_t x, std::int32_t y, std::int32_t colour)
{
    cv::Mat m = vexaimg::Find(handle);
    if (m.empty() || !Inside(m, x, y)) return 0;
    const cv::Scalar c = vexaimg::ColourFor(colour, m.channels());
    if (m.channels() == 1)
        m.at<uchar>(y, x) = static_cast<uchar>(c[0]);
    else
        m.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(c[0]), uchar(c[1]), uchar(c[2]));
    return 1;
}

VEXAIMG_EXPORT std::int32_t imgcopyto(std::int32_t handle)
{
    return Guarded<std::int32_t>(0, [&] {
        const cv::Mat m = vexaimg::Find(handle);
        return m.empty() ? 0 : vexaimg::Store(m.clone());
    });
}

VEXAIMG_EXPORT std::int32_t gray(std::int32_t handle, std::int32_t copy)
{
    return Guarded<std::int32_t>(copy ? 0 : handle, [&] {
        const cv::Mat m = vexaimg::Find(handle);
        if (m.empty()) return 0;
        return vexaimg::Deliver(handle, copy, m.channels() == 1 ? m.clone() : vexaimg::ToGrey(m));
    });
}

// Grey levels above the threshold become 255, the others 0.
VEXAIMG_EXPORT std::int32_t binary(std::int32_t handle, std::int32_t threshold, std::int32_t copy)
{
    return Guarded<std::int32_t>(0, [&] {
        const cv::Mat m = vexaimg::Find(handle);
        if (m.empty()) return 0;
        cv::Mat out;
        cv::threshold(vexaimg::ToGrey(m), out, threshold, 255, cv::THRESH_BINARY);
        return vexaimg::Deliver(handle, copy, out);
    });
}

VEXAIMG_EXPORT void setto(std::int32_t handle, std::int32_t colour)
{
    Guarded([&] {
        cv::Mat m = vexaimg::Find(handle);
        if (!m.empty()) m.setTo(vexaimg::ColourFor(colour, m.channels()));
    });
}

// Interpolation as OpenCV numbers it (1 = bilinear). A size that cannot be made leaves the
// image as it is.
VEXAIMG_EXPORT std::int32_t resize(std::int32_t handle, std::int32_t width, std::int32_t height,
                                   std::int32_t interpolation, std::int32_t copy)
{
    return Guarded<std::int32_t>(copy ? 0 : handle, [&] {
        const cv::Mat m = vexaimg::Find(handle);
        if (m.empty()) return 0;
        if (width < 1 || height < 1 || width > kMaxBmpSide || height > kMaxBmpSide ||
            qint64(width) * height > kMaxBmpPixels)
            return copy ? vexaimg::Store(m.clone()) : handle;
        const int inter = interpolation >= cv::INTER_NEAREST && interpolation <= cv::INTER_LANCZOS4
                              ? interpolation
                              : cv::INTER_LINEAR;
        cv::Mat out;
        cv::resize(m, out, cv::Size(width, height), 0, 0, inter);
        return vexaimg::Deliver(handle, copy, out);
    });
}

// The rectangle between the two corners (the larger one exclusive), clipped to the image.
VEXAIMG_EXPORT std::int32_t cut(std::int32_t handle, const PointRecord* corner1, const PointRecord* corner2,
                                std::int32_t copy)
{
    return Guarded<std::int32_t>(0, [&] {
        const cv::Mat m = vexaimg::Find(handle);
        if (m.empty() || !corner1 || !corner2) return 0;
        // Corners clamped to the image first: the rectangle of the raw ones may not fit an int.
        const auto clamp = [](std::int64_t v, int limit) { return static_cast<int>(std::clamp<std::int64_t>(v, 0, limit)); };
        const int left = clamp(std::min(corner1->x, corner2->x), m.cols);
        const int right = clamp(std::max(corner1->x, corner2->x), m.cols);
        const int top = clamp(std::min(corner1->y, corner2->y), m.rows);
        const int bottom = clamp(std::max(corner1->y, corner2->y), m.rows);
        const cv::Rect r(left, top, right - left, bottom - top);
        if (r.empty()) return 0;
        return vexaimg::Deliver(handle, copy, m(r).clone());
    });
}

VEXAIMG_EXPORT void imgnot(std::int32_t handle)
{
    Guarded([&] {
        cv::Mat m = vexaimg::Find(handle);
        if (!m.empty()) cv::bitwise_not(m, m);
    });
}

// Mode 1 straightens the page in place and returns the skew it removed (positive = the content
// was turned clockwise); 0 when nothing was changed.
VEXAIMG_EXPORT float correct(std::int32_t handle, std::int32_t mode)
{
    return Guarded<float>(0.0f, [&] {
        const cv::Mat m = vexaimg::Find(handle);
        if (m.empty() || mode != 1) return 0.0f;
        const std::optional<double> skew = vexaimg::FindSkew(m);
        if (!skew || std::abs(*skew) < 0.05) return 0.0f;
        const cv::Mat straight = vexaimg::RotateOntoWhite(m, -*skew, 1.0, cv::INTER_LINEAR);
        if (straight.empty() || !vexaimg::Replace(handle, straight)) return 0.0f;
        return static_cast<float>(*skew);
    });
}

// Positive angles turn clockwise; the result holds the whole turned image on white. Mode is the
// interpolation: 0 nearest, 1 bilinear, 2 bicubic.
VEXAIMG_EXPORT std::int32_t rotate(std::int32_t handle, float angle, float scale, std::int32_t mode,
                                   std::int32_t copy)
{
    return Guarded<std::int32_t>(copy ? 0 : handle, [&] {
        const cv::Mat m = vexaimg::Find(handle);
        if (m.empty()) return 0;
        const cv::Mat out = vexaimg::RotateOntoWhite(m, angle, scale, mode);
        if (out.empty()) return copy ? vexaimg::Store(m.clone()) : handle;
        return vexaimg::Deliver(handle, copy, out);
    });
}

VEXAIMG_EXPORT void show(std::int32_t handle, const char* title, std::int32_t)
{
    Guarded([&] { vexaimg::ShowImageWindow(vexaimg::Find(handle), Text(title)); });
}

// Normalised correlation of the grey images; the score is the best value (1 = identical), -1
// when no match can be made.
VEXAIMG_EXPORT void match(std::int32_t handle, std::int32_t templ, PointRecord* position, float* score,
                          std::int32_t)
{
    if (!score) return;
    *score = -1.0f;
    Guarded([&] {
        const cv::Mat m = vexaimg::Find(handle), t = vexaimg::Find(templ);
        if (m.empty() || t.empty() || t.cols > m.cols || t.rows > m.rows) return;
        cv::Mat result;
        cv::matchTemplate(vexaimg::ToGrey(m), vexaimg::ToGrey(t), result, cv::TM_CCOEFF_NORMED);
        double best = 0;
        cv::Point at;
        cv::minMaxLoc(result, nullptr, &best, nullptr, &at);
        if (!std::isfinite(best)) return;
        *score = static_cast<float>(best);
        if (position) *position = PointRecord{at.x, at.y};
    });
}

// Average hash: the grey image shrunk to 8 x 8; '1' for a cell brighter than the mean, else '0'.
VEXAIMG_EXPORT void gethash(std::int32_t handle, char* buffer, std::int32_t)
{
    Guarded([&] {
        const cv::Mat m = vexaimg::Find(handle);
        if (m.empty() || !buffer) return;
        cv::Mat small;
        cv::resize(vexaimg::ToGrey(m), small, cv::Size(8, 8), 0, 0, cv::INTER_AREA);
        const double mean = cv::mean(small)[0];
        for (int i = 0; i < 64; ++i) buffer[i] = small.at<uchar>(i / 8, i % 8) > mean ? '1' : '0';
    });
}

VEXAIMG_EXPORT void drawline(std::int32_t handle, const PointRecord* p1, const PointRecord* p2,
                             std::int32_t colour, std::int32_t thickness)
{
    Guarded([&] {
        cv::Mat m = vexaimg::Find(handle);
        if (m.empty() || !p1 || !p2) return;
        cv::line(m, cv::Point(p1->x, p1->y), cv::Point(p2->x, p2->y), vexaimg::ColourFor(colour, m.channels()),
                 std::max(1, Thickness(thickness)));
    });
}

// A negative thickness fills the rectangle or circle. Only the part on the image is visited.
VEXAIMG_EXPORT void drawrectangle(std::int32_t handle, const PointRecord* p1, const PointRecord* p2,
                                  std::int32_t colour, std::int32_t thickness)
{
    Guarded([&] {
        cv::Mat m = vexaimg::Find(handle);
        if (m.empty() || !p1 || !p2) return;
        drawspans::ForEachRectangleRun(m.cols, m.rows, p1->x, p1->y, p2->x, p2->y, Thickness(thickness),
                                       RunPainter{m, vexaimg::ColourFor(colour, m.channels())});
    });
}

VEXAIMG_EXPORT void drawcircle(std::int32_t handle, const PointRecord* centre, std::int32_t radius,
                               std::int32_t colour, std::int32_t thickness)
{
    Guarded([&] {
        cv::Mat m = vexaimg::Find(handle);
        if (m.empty() || !centre || radius < 0) return;
        drawspans::ForEachCircleRun(m.cols, m.rows, centre->x, centre->y, radius, Thickness(thickness),
                                    RunPainter{m, vexaimg::ColourFor(colour, m.channels())});
    });
}

VEXAIMG_EXPORT void Release(std::int32_t handle)
{
    vexaimg::Erase(handle);
}
