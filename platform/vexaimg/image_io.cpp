/*
 * Converts between Qt images and OpenCV matrices, and moves pictures between disk and the 8-bit
 * matrix form. Reading chooses a decoder from the leading bytes and passes its result through
 * FromQImage; writing passes through ToQImage and chooses an encoder from the path's suffix. A
 * failed decode or conversion travels on as a null QImage or an empty Mat, so a reader's caller
 * need test only the final result.
 */
#include "platform/bmp_codec.h"
#include "platform/vexaimg/vexaimg.h"

#include <QFile>
#include <QFileInfo>
#include <QImageWriter>

#include <opencv2/imgproc.hpp>

namespace vexaimg {

cv::Mat FromQImage(const QImage& image)
{
    if (image.isNull()) return {};
    const QImage src = image.convertToFormat(QImage::Format_RGB32);
    // RGB32 is B, G, R, 0xFF in memory on little-endian machines.
    const cv::Mat wrapped(src.height(), src.width(), CV_8UC4, const_cast<uchar*>(src.constBits()),
                          static_cast<size_t>(src.bytesPerLine()));
    cv::Mat out;
    // cvtColor allocates out itself, so the result owns its pixels and may outlive src, whose
    // buffer wrapped merely borrows.
    cv::cvtColor(wrapped, out, cv::COLOR_BGRA2BGR);
    return out;
}

QImage ToQImage(const cv::Mat& image)
{
    if (image.empty()) return {};
    QImage out(image.cols, image.rows, QImage::Format_RGB32);
    if (out.isNull()) return {};
    // The wrapper already has the size and type cvtColor needs, so the pixels land directly in the
    // QImage's buffer instead of a new one.
    cv::Mat wrapped(out.height(), out.width(), CV_8UC4, out.bits(), static_cast<size_t>(out.bytesPerLine()));
    cv::cvtColor(image, wrapped, image.channels() == 1 ? cv::COLOR_GRAY2BGRA : cv::COLOR_BGR2BGRA);
    return out;
}

cv::Mat ToGrey(const cv::Mat& image)
{
    // A grey input comes back sharing its pixels, so writing to the result also changes the input.
    if (image.channels() == 1) return image;
    cv::Mat grey;
    cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
    return grey;
}

cv::Scalar ColourFor(int colour, int channels)
{
    // For 0x112233 this gives r = 0x33, g = 0x22, b = 0x11: a colour image gets (0x11, 0x22,
    // 0x33), a grey one 0x33.
    const int r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    return channels == 1 ? cv::Scalar(r) : cv::Scalar(b, g, r);
}

cv::Mat ReadImageFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    // Files without a name extension are common here, so the content decides.
    if (bytes.startsWith("BM")) return FromQImage(DecodeBmp(bytes));
    return FromQImage(QImage::fromData(bytes));
}

bool WriteImageFile(const cv::Mat& image, const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    const QImage qimage = ToQImage(image);
    if (qimage.isNull()) return false;
    if (suffix == QLatin1String("bmp")) {
        const QByteArray bytes = EncodeBmp24(qimage);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        // Flushing here brings a late disk error into the return value; left to the destructor it
        // would go unnoticed.
        return file.write(bytes) == bytes.size() && file.flush();
    }
    if (suffix != QLatin1String("jpg") && suffix != QLatin1String("jpeg") && suffix != QLatin1String("png"))
        return false;
    QImageWriter writer(path, suffix == QLatin1String("png") ? "png" : "jpeg");
    return writer.write(qimage.convertToFormat(QImage::Format_RGB888));
}

}  // namespace vexaimg
