#pragma once
// Internals of the image library: the handle registry and the image helpers behind the exported
// C functions. Nothing here is visible outside libvexaimg.so.
#include <QImage>
#include <QString>

#include <opencv2/core.hpp>

#include <cstdint>
#include <optional>

#define VEXAIMG_EXPORT extern "C" __attribute__((visibility("default")))

namespace vexaimg {

// The caller's point record: two 32-bit integers.
struct PointRecord {
    std::int32_t x;
    std::int32_t y;
};

// Images live here under int32 handles; 0 is never a handle. Images are 8-bit BGR or grey.
std::int32_t Store(cv::Mat image);
// A shared reference to the stored image (writes through it change the stored image); an
// empty Mat for an unknown handle.
cv::Mat Find(std::int32_t handle);
// Replaces the image behind a known handle; false for an unknown one.
bool Replace(std::int32_t handle, cv::Mat image);
void Erase(std::int32_t handle);

// In place (copy == 0): the image replaces the one behind handle, which is returned.
// Otherwise: a new handle.
std::int32_t Deliver(std::int32_t handle, int copy, cv::Mat image);

// An uninitialised image; large ones live on huge pages, which are much cheaper to fill.
cv::Mat NewLargeImage(cv::Size size, int type);

cv::Mat FromQImage(const QImage& image);
QImage ToQImage(const cv::Mat& image);
cv::Mat ToGrey(const cv::Mat& image);
// A 0x00BBGGRR colour as a drawing value for an image with the given channel count; grey
// images take the low byte.
cv::Scalar ColourFor(int colour, int channels);

// Reads BMP through our codec, other formats through Qt; an empty Mat on failure.
cv::Mat ReadImageFile(const QString& path);
// Writes by the path's extension: bmp through our codec, jpg/jpeg/png through Qt.
bool WriteImageFile(const cv::Mat& image, const QString& path);

// Turns the image by degrees (positive = clockwise on screen) and scale about its centre onto
// a white canvas large enough to hold all of it.
cv::Mat RotateOntoWhite(const cv::Mat& image, double degrees, double scale, int interpolation);
// Skew of the page content in degrees (positive = turned clockwise), found on a downscaled
// copy between -45 and 45 degrees; 0 when the best lies 44.5 degrees or more either way, and
// nullopt when the page has no foreground.
std::optional<double> FindSkew(const cv::Mat& image);

void ShowImageWindow(const cv::Mat& image, const QString& title);

}  // namespace vexaimg
