#include "platform/bmp_codec.h"
#include "platform/vexaimg/vexaimg.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <vector>

namespace vexaimg {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kSkewSide = 1000;  // the skew search runs on a copy at most this large

struct Foreground {
    std::vector<cv::Point2f> points;  // relative to the picture centre
    std::vector<cv::Point2f> sparse;  // every fourth of them, for the coarse search
    int bins = 0;                     // enough rows for any turned projection
};

// Dark pixels of a downscaled grey copy: text, lines, pictures.
Foreground FindForeground(const cv::Mat& image)
{
    // Averaging commutes with the grey weighting, so shrinking first makes the grey copy cheap.
    const int factor = static_cast<int>(std::ceil(std::max(image.cols, image.rows) / double(kSkewSide)));
    cv::Mat shrunk = image;
    if (factor > 1) cv::resize(image, shrunk, cv::Size(), 1.0 / factor, 1.0 / factor, cv::INTER_AREA);
    const cv::Mat small = ToGrey(shrunk);
    cv::Mat mask;
    cv::threshold(small, mask, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
    Foreground fg;
    const float cx = small.cols / 2.0f, cy = small.rows / 2.0f;
    for (int y = 0; y < mask.rows; ++y) {
        const uchar* row = mask.ptr<uchar>(y);
        for (int x = 0; x < mask.cols; ++x)
            if (row[x]) {
                fg.points.emplace_back(x - cx, y - cy);
                // In scan order, not on a grid: a grid would favour the angles it lines up with.
                if (fg.points.size() % 4 == 1) fg.sparse.emplace_back(x - cx, y - cy);
            }
    }
    fg.bins = static_cast<int>(std::ceil(std::hypot(small.cols, small.rows))) + 3;
    return fg;
}

// How sharply the rows of the projection at this angle separate: the sum of squared row counts
// peaks when text lines lie along the projection.
double ProfileEnergy(const std::vector<cv::Point2f>& points, int bins, double degrees)
{
    const float s = static_cast<float>(std::sin(degrees * kPi / 180));
    const float c = static_cast<float>(std::cos(degrees * kPi / 180));
    const float offset = bins / 2.0f + 0.5f;
    std::vector<int> hist(static_cast<size_t>(bins), 0);
    for (const cv::Point2f& p : points) ++hist[static_cast<size_t>(p.y * c - p.x * s + offset)];
    double energy = 0;
    for (const int n : hist) energy += double(n) * n;
    return energy;
}

// The best of count angles from first in steps of step; ties go to the angle nearest 0.
double BestAngle(const std::vector<cv::Point2f>& points, int bins, double first, double step, int count)
{
    std::vector<double> energy(static_cast<size_t>(count));
    cv::parallel_for_(cv::Range(0, count), [&](const cv::Range& range) {
        for (int i = range.start; i < range.end; ++i) energy[size_t(i)] = ProfileEnergy(points, bins, first + i * step);
    });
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
    if (fg.points.empty()) return std::nullopt;
    const double coarse = BestAngle(fg.sparse.empty() ? fg.points : fg.sparse, fg.bins, -45.0, 1.0, 91);
    const double fine = BestAngle(fg.points, fg.bins, coarse - 1.0, 0.1, 21);
    return std::round(fine * 10) / 10;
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
    cv::Mat out;
    cv::warpAffine(image, out, m, cv::Size(int(w), int(h)), inter, cv::BORDER_CONSTANT, cv::Scalar::all(255));
    return out;
}

}  // namespace vexaimg
