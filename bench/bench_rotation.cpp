// Any-angle and quarter turns, the exact 24-bit byte rotation and deskew on a synthetic A4 page
// at 300 dpi, each against OpenCV on the same picture in the same run. Both sides keep their
// output between runs: the references write into a cv::Mat made once, ours reuse their buffers
// as the program does when it turns a picture again and again.
#include "app/globals.h"
#include "picture/rotation.h"
#include "platform/bitmap_ops.h"
#include "platform/bmp_codec.h"

#include <QFile>
#include <QTemporaryDir>

#include "bench/paired.h"

#include <opencv2/imgproc.hpp>

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <string>
#include <thread>

namespace {

// 210 mm / 25.4 * 300 gives 2480 pixels, 297 mm / 25.4 * 300 gives 3508.
constexpr int kPageW = 2480, kPageH = 3508;
constexpr double kAngle = 7.5, kSkew = 3.7, kPi = 3.14159265358979323846;

// White page with lines of "words" and a grey photo block.
QImage MakePage()
{
    QImage page(kPageW, kPageH, QImage::Format_RGB32);
    page.fill(qRgb(255, 255, 255));
    // A fixed seed draws the same page in every run, so figures of different runs can be compared.
    // The generator relies on unsigned wrap-around and uses the upper 16 bits, as the low bits of
    // such a sequence repeat quickly.
    unsigned seed = 12345;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int line = 300; line < kPageH - 900; line += 70) {
        for (int x = 250; x < kPageW - 250;) {
            // Words are 40 to 199 pixels wide; the last one of a line is cut at the right margin,
            // x = 2230.
            const int word = 40 + int(next() % 160);
            for (int y = line; y < line + 32; ++y)
                std::fill_n(reinterpret_cast<QRgb*>(page.scanLine(y)) + x, std::min(word, kPageW - 250 - x),
                            qRgb(20, 20, 30));
            x += word + 25;
        }
    }
    // The block covers rows 2708 to 3207. The last text line starts at 2540 and ends at 2571, so
    // the two never overlap.
    for (int y = kPageH - 800; y < kPageH - 300; ++y) {
        auto* row = reinterpret_cast<QRgb*>(page.scanLine(y));
        for (int x = 250; x < kPageW - 250; ++x) row[x] = qRgb((x + y) & 0xFF, (x * 3) & 0xFF, (y * 5) & 0xFF);
    }
    return page;
}

const QImage& Page()
{
    static const QImage page = MakePage();
    return page;
}

// Output size and inverse map of the clockwise turn, as RotateImage computes them.
cv::Size TurnedSize(double degrees, int w, int h)
{
    // Taking off 1e-6 keeps a rounding error just above a whole number from adding a row or
    // column. At 7.5 degrees the page needs 2916.67 x 3801.69 pixels, so the result is 2917 x
    // 3802.
    const double r = degrees * kPi / 180, c = std::abs(std::cos(r)), s = std::abs(std::sin(r));
    return {int(std::ceil(w * c + h * s - 1e-6)), int(std::ceil(w * s + h * c - 1e-6))};
}

cv::Mat InverseTurn(double degrees, int w, int h, cv::Size out)
{
    // The matrix leads from an output pixel back to its source pixel and maps centre to centre;
    // centres are (size - 1) / 2 because pixels count from 0. At 90 degrees the output's top left
    // corner reads the source's bottom left one, which is a clockwise turn.
    const double r = degrees * kPi / 180, c = std::cos(r), s = std::sin(r);
    const double ox = (out.width - 1) / 2.0, oy = (out.height - 1) / 2.0;
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
    return (cv::Mat_<double>(2, 3) << c, s, cx - c * ox - s * oy, -s, c, cy + s * ox - c * oy);
}

cv::Mat Wrap(const QImage& page)
{
    // No pixels are copied, so the QImage must outlive the Mat. The const_cast is needed because
    // cv::Mat takes a writable pointer; the callers only read through it.
    return cv::Mat(page.height(), page.width(), CV_8UC4, const_cast<uchar*>(page.constBits()),
                   size_t(page.bytesPerLine()));
}

const QByteArray& PageBytes()
{
    static const QByteArray bytes = EncodeBmp24(Page());
    return bytes;
}

// The image library, loaded as the program loads it.
struct Library {
    void* dl = dlopen(PELORA_VEXAIMG_PATH, RTLD_NOW | RTLD_LOCAL);
    template <typename F>
    F Get(const char* name) const
    {
        // A name that is not found gives null; Deskew tests for that before it calls anything.
        return reinterpret_cast<F>(dlsym(dl, name));
    }
};

const Library& Vexaimg()
{
    // Loaded on first use and never unloaded, so the function pointers taken from it stay valid
    // until the exit.
    static const Library library;
    return library;
}

// The angle found by the latest deskew run, kept for the line main prints at the end.
float g_foundSkew = 0;

paired::Contest AnyAngle(const char* name, int loadThreads)
{
    // Static because the reference lambda uses it after this function has returned. Both any-angle
    // contests share it: their size is the same, so the second create keeps the existing buffer.
    static cv::Mat out;
    const QImage& page = Page();
    const cv::Size size = TurnedSize(kAngle, page.width(), page.height());
    const cv::Mat m = InverseTurn(kAngle, page.width(), page.height(), size);
    out.create(size, CV_8UC4);
    paired::Contest c;
    c.name = name;
    // DoNotOptimize makes the result count as used; otherwise the compiler might drop work whose
    // output nobody reads.
    c.ours = [&page] { benchmark::DoNotOptimize(RotateImage(page, kAngle, qRgb(255, 255, 255)).constBits()); };
    c.reference = [&page, m, size] {
        cv::warpAffine(Wrap(page), out, m, size, cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT,
                       cv::Scalar::all(255));
        benchmark::DoNotOptimize(out.data);
    };
    c.goal = 1.0;
    c.what = "warpAffine linear, same output size";
    c.loadThreads = loadThreads;
    return c;
}

paired::Contest QuarterTurn()
{
    // cv::rotate allocates this on its first run and writes into the same memory afterwards.
    static cv::Mat out;
    const QImage& page = Page();
    paired::Contest c;
    c.name = "rotate/quarter";
    c.ours = [&page] { benchmark::DoNotOptimize(RotateQuarterTurns(page, 1).constBits()); };
    c.reference = [&page] {
        cv::rotate(Wrap(page), out, cv::ROTATE_90_CLOCKWISE);
        benchmark::DoNotOptimize(out.data);
    };
    c.goal = 1.0;
    c.what = "cv::rotate";
    return c;
}

paired::Contest ExactBytes()
{
    static cv::Mat out;
    const QByteArray& bytes = PageBytes();
    // BMP rows are padded to a multiple of 4 bytes. Here 2480 * 3 = 7440 needs no padding, but
    // another width might.
    const int rowBytes = (kPageW * 3 + 3) / 4 * 4;
    // The Mat looks straight at the pixel rows behind the 54 header bytes. PageBytes is static, so
    // the view stays valid in the lambda.
    const cv::Mat src(kPageH, kPageW, CV_8UC3, const_cast<char*>(bytes.constData() + 54), size_t(rowBytes));
    const cv::Size size = TurnedSize(kAngle, kPageW, kPageH);
    // With rows stored bottom up, the usual BMP order, a turn in memory runs opposite to the turn
    // on the page, hence the negative angle. The size needs no such change, since TurnedSize works
    // with absolute values.
    const cv::Mat m = InverseTurn(-kAngle, kPageW, kPageH, size);
    out.create(size, CV_8UC3);
    paired::Contest c;
    c.name = "rotate/bmp24-exact";
    c.ours = [&bytes] {
        // This global gets its value from the program's start-up, which does not run here, so it
        // is set before the turn. White matches the border of the reference.
        RotationFill = QByteArray(1, char(0xFF));
        benchmark::DoNotOptimize(RotateBmp24Bytes(bytes, float(kAngle)).constData());
    };
    c.reference = [src, m, size] {
        cv::warpAffine(src, out, m, size, cv::INTER_NEAREST | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT,
                       cv::Scalar::all(255));
        benchmark::DoNotOptimize(out.data);
    };
    c.goal = 1.3;
    c.what = "warpAffine nearest";
    return c;
}

// Deskew finds the angle and turns the page onto an enlarged white canvas; the reference is
// that turn alone, one warpAffine onto the same enlarged size.
paired::Contest Deskew(QTemporaryDir& dir)
{
    paired::Contest c;
    c.name = "deskew";
    const Library& lib = Vexaimg();
    auto load = lib.Get<int (*)(const char*)>("LoadFile");
    auto copy = lib.Get<int (*)(int)>("imgcopyto");
    auto correct = lib.Get<float (*)(int, int)>("correct");
    auto release = lib.Get<void (*)(int)>("Release");
    // The contest returned here has a name but no functions to time.
    if (!load || !copy || !correct || !release) {
        std::fprintf(stderr, "image library not loaded\n");
        return c;
    }
    const QString path = dir.filePath(QStringLiteral("skewed"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    const QImage skewed = RotateImage(Page(), kSkew, qRgb(255, 255, 255));
    file.write(EncodeBmp24(skewed));
    // Closing writes out what QFile still buffers; the library then reads the file by its path.
    file.close();
    // Static because the lambdas outlive this call. A working value of 0 means that no copy has
    // been made yet.
    static int original = 0, working = 0;
    original = load(path.toUtf8().constData());
    static cv::Mat src, out;
    // Three channels give the reference the same bytes per pixel as the 24-bit file.
    cv::cvtColor(Wrap(skewed), src, cv::COLOR_BGRA2BGR);
    const double rad = kSkew * kPi / 180, cs = std::abs(std::cos(rad)), sn = std::abs(std::sin(rad));
    // The canvas grows again, from the skewed page's size: 2702 x 3661 pixels turned by 3.7
    // degrees need 2933 x 3828.
    const cv::Size size(int(std::ceil(src.cols * cs + src.rows * sn - 1e-6)),
                        int(std::ceil(src.cols * sn + src.rows * cs - 1e-6)));
    cv::Mat m = cv::getRotationMatrix2D(cv::Point2f((src.cols - 1) / 2.0f, (src.rows - 1) / 2.0f), kSkew, 1.0);
    // getRotationMatrix2D turns about the source's centre and leaves it in place. The shift moves
    // it to the centre of the larger canvas, without which corners would be cut off. This is a
    // forward map, so warpAffine is called without WARP_INVERSE_MAP.
    m.at<double>(0, 2) += (size.width - 1) / 2.0 - (src.cols - 1) / 2.0;
    m.at<double>(1, 2) += (size.height - 1) / 2.0 - (src.rows - 1) / 2.0;
    out.create(size, CV_8UC3);
    // Gives each deskew run a fresh copy of the skewed page, so that no run starts from an already
    // straightened one. The previous copy is released first, which keeps a single copy alive
    // besides the original.
    c.beforeOurs = [copy, release] {
        if (working) release(working);
        working = copy(original);
    };
    c.ours = [correct] { g_foundSkew = correct(working, 1); };
    c.reference = [m, size] {
        cv::warpAffine(src, out, m, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(255));
        benchmark::DoNotOptimize(out.data);
    };
    c.goal = 2.5;
    c.what = "one warpAffine onto the same enlarged size";
    return c;
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    // hardware_concurrency may return 0 when the number is unknown; the loaded contest then gets
    // no load threads and equals the first.
    const int cores = int(std::thread::hardware_concurrency());
    std::vector<paired::Contest> contests = {AnyAngle("rotate/any-angle", 0),
                                             AnyAngle("rotate/any-angle-loaded", cores), QuarterTurn(),
                                             ExactBytes(), Deskew(dir)};
    paired::Main(argc, argv, std::move(contests), 1.0, 7,
                 "Median ratios, ours / reference (A4 at 300 dpi; \"loaded\": as many busy threads as cores run alongside):");
    // If no deskew ran, the found angle is still 0 and the error printed is 3.70.
    std::printf("deskew of a %.1f degree page found %.2f degrees (error %.2f, goal <= 0.1)\n", kSkew, g_foundSkew,
                std::abs(g_foundSkew - kSkew));
    return 0;
}
