#include "platform/bmp_codec.h"
#include "platform/vexaimg/vexaimg.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vexaimg {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kSkewSide = 1000;  // the skew search runs on a copy at most this large
constexpr double kEdgeOfSearch = 44.5;  // the search spans -45 to 45 degrees

struct Foreground {
    // Dark pixels relative to the picture centre, sampled: a share of them is enough to tell the
    // angles apart. The sample is pseudo-random, since any regular one would favour the angles it
    // lines up with.
    std::vector<cv::Point2f> coarse;  // about 1 in 8
    std::vector<cv::Point2f> fine;    // about 1 in 2
    int bins = 0;                     // enough rows for any turned projection
};

unsigned Mix(unsigned v)
{
    v ^= v >> 16;
    v *= 0x7feb352du;
    v ^= v >> 15;
    v *= 0x846ca68bu;
    return v ^ (v >> 16);
}

// A grey copy shrunk by an integer factor, each pixel the mean of its block (grey weights in
// 1/256ths: 29 blue, 150 green, 77 red), in one pass over the picture.
cv::Mat ShrinkToGrey(const cv::Mat& image, int factor)
{
    const int w = (image.cols + factor - 1) / factor, h = (image.rows + factor - 1) / factor;
    const bool colour = image.channels() == 3;
    cv::Mat out(h, w, CV_8UC1);
    cv::parallel_for_(cv::Range(0, h), [&](const cv::Range& range) {
        std::vector<std::uint32_t> sum(static_cast<size_t>(w));
        for (int oy = range.start; oy < range.end; ++oy) {
            std::fill(sum.begin(), sum.end(), 0u);
            const int y0 = oy * factor, y1 = std::min(y0 + factor, image.rows);
            for (int y = y0; y < y1; ++y) {
                const uchar* p = image.ptr<uchar>(y);
                for (int ox = 0, x = 0; ox < w; ++ox) {
                    std::uint32_t s = 0;
                    for (const int end = std::min(x + factor, image.cols); x < end; ++x, p += colour ? 3 : 1)
                        s += colour ? 29u * p[0] + 150u * p[1] + 77u * p[2] : 256u * p[0];
                    sum[size_t(ox)] += s;
                }
            }
            uchar* o = out.ptr<uchar>(oy);
            for (int ox = 0; ox < w; ++ox) {
                const std::uint32_t n = std::uint32_t(std::min(ox * factor + factor, image.cols) - ox * factor) *
                                        std::uint32_t(y1 - y0) * 256u;
                o[ox] = static_cast<uchar>((sum[size_t(ox)] + n / 2) / n);
            }
        }
    });
    return out;
}

// Dark pixels of a downscaled grey copy: text, lines, pictures.
Foreground FindForeground(const cv::Mat& image)
{
    const int factor = static_cast<int>(std::ceil(std::max(image.cols, image.rows) / double(kSkewSide)));
    const cv::Mat small = factor > 1 ? ShrinkToGrey(image, factor) : ToGrey(image);
    cv::Mat mask;
    cv::threshold(small, mask, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
    Foreground fg;
    const size_t count = size_t(cv::countNonZero(mask));
    fg.coarse.resize(count);
    fg.fine.resize(count);
    size_t coarse = 0, fine = 0;
    const float cx = small.cols / 2.0f, cy = small.rows / 2.0f;
    for (int y = 0; y < mask.rows; ++y) {
        const uchar* row = mask.ptr<uchar>(y);
        for (int x = 0; x < mask.cols; ++x) {
            if (!row[x]) continue;
            // Written always, kept by the pick: the random choice would defeat branch prediction.
            const unsigned pick = Mix(unsigned(y) * 65536u + unsigned(x)) & 15u;
            const cv::Point2f p(x - cx, y - cy);
            fg.coarse[coarse] = p;
            coarse += pick < 2;
            fg.fine[fine] = p;
            fine += pick < 8;
        }
    }
    fg.coarse.resize(coarse);
    fg.fine.resize(fine);
    fg.bins = static_cast<int>(std::ceil(std::hypot(small.cols, small.rows))) + 3;
    return fg;
}

// Row counts of the projection of points [first, end) at this angle, added to hist.
void AddProjection(const std::vector<cv::Point2f>& points, size_t first, size_t end, double degrees, int* hist,
                   int bins)
{
    const float s = static_cast<float>(std::sin(degrees * kPi / 180));
    const float c = static_cast<float>(std::cos(degrees * kPi / 180));
    const float offset = bins / 2.0f + 0.5f;
    for (size_t i = first; i < end; ++i) ++hist[static_cast<size_t>(points[i].y * c - points[i].x * s + offset)];
}

// The best of count angles from first in steps of step by the energy of the projection (the
// sum of squared row counts, which peaks when text lines lie along it); ties go to the angle
// nearest 0.
double BestAngle(const std::vector<cv::Point2f>& points, int bins, double first, double step, int count)
{
    // Each angle's points are split into chunks so that few angles still keep every core busy.
    const int chunks = std::max(1, (2 * cv::getNumThreads() + count - 1) / count);
    std::vector<int> hist(size_t(count) * chunks * bins, 0);
    cv::parallel_for_(cv::Range(0, count * chunks), [&](const cv::Range& range) {
        for (int task = range.start; task < range.end; ++task) {
            const int angle = task / chunks, chunk = task % chunks;
            AddProjection(points, points.size() * chunk / chunks, points.size() * (chunk + 1) / chunks,
                          first + angle * step, &hist[size_t(task) * bins], bins);
        }
    });
    std::vector<double> energy(static_cast<size_t>(count), 0.0);
    for (int angle = 0; angle < count; ++angle) {
        const int* h = &hist[size_t(angle) * chunks * bins];
        for (int b = 0; b < bins; ++b) {
            double n = 0;
            for (int chunk = 0; chunk < chunks; ++chunk) n += h[size_t(chunk) * bins + b];
            energy[size_t(angle)] += n * n;
        }
    }
    int best = 0;
    for (int i = 1; i < count; ++i) {
        const double a = first + i * step, b = first + best * step;
        if (energy[size_t(i)] > energy[size_t(best)] ||
            (energy[size_t(i)] == energy[size_t(best)] && std::abs(a) < std::abs(b)))
            best = i;
    }
    return first + best * step;
}

}  // namespace

std::optional<double> FindSkew(const cv::Mat& image)
{
    const Foreground fg = FindForeground(image);
    if (fg.fine.empty()) return std::nullopt;
    const double coarse = BestAngle(fg.coarse.empty() ? fg.fine : fg.coarse, fg.bins, -45.0, 1.0, 91);
    const double fine = std::round(BestAngle(fg.fine, fg.bins, coarse - 1.0, 0.1, 21) * 10) / 10;
    // A best at the edge of the search comes from diagonal structure (stripes, colour wraps,
    // a tiled photo), not from a page laid askew.
    return std::abs(fine) >= kEdgeOfSearch ? 0.0 : fine;
}

cv::Mat RotateOntoWhite(const cv::Mat& image, double degrees, double scale, int interpolation)
{
    if (image.empty() || !(scale > 0) || !std::isfinite(degrees)) return {};
    const double rad = degrees * kPi / 180;
    const double c = std::abs(std::cos(rad)), s = std::abs(std::sin(rad));
    const double w = std::ceil((image.cols * c + image.rows * s) * scale - 1e-6);
    const double h = std::ceil((image.cols * s + image.rows * c) * scale - 1e-6);
    if (w < 1 || h < 1 || w > kMaxBmpSide || h > kMaxBmpSide || w * h > double(kMaxBmpPixels)) return {};
    // OpenCV turns counter-clockwise for positive angles.
    cv::Mat m = cv::getRotationMatrix2D(cv::Point2f((image.cols - 1) / 2.0f, (image.rows - 1) / 2.0f), -degrees, scale);
    m.at<double>(0, 2) += (w - 1) / 2 - (image.cols - 1) / 2.0;
    m.at<double>(1, 2) += (h - 1) / 2 - (image.rows - 1) / 2.0;
    const int inter = interpolation == 0 ? cv::INTER_NEAREST : interpolation == 2 ? cv::INTER_CUBIC : cv::INTER_LINEAR;
    cv::Mat out = NewLargeImage(cv::Size(int(w), int(h)), image.type());
    cv::warpAffine(image, out, m, out.size(), inter, cv::BORDER_CONSTANT, cv::Scalar::all(255));
    return out;
}

}  // namespace vexaimg
