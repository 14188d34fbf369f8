// Copies printed the way a user's are: the tool bar's copy buttons, the virtual scanner, the
// printer adapter on the default printer through Qt's CUPS support, a real CUPS job on a queue
// that writes what it prints to a file, and that file rendered to pixels.
#include "platform/ini_store.h"
#include "platform/scanner.h"
#include "private_cups.h"
#include "scan/scan_window_fixture.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTransform>

#include <algorithm>
#include <cstdlib>

namespace {

// A queue's one printed document: its page count and page size in points, and its first page
// rendered.
struct Printed {
    int pages = 0;
    QSizeF pagePoints;
    QImage page;
};

constexpr int kRenderDpi = 50;

Printed ReadPrinted(const QString& pdf)
{
    Printed out;
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    if (!info.waitForFinished(20000) || info.exitCode() != 0) return out;
    const QString text = QString::fromLocal8Bit(info.readAllStandardOutput());
    const auto pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(text);
    const auto size = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(text);
    if (pages.hasMatch()) out.pages = pages.captured(1).toInt();
    if (size.hasMatch()) out.pagePoints = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
    const QString prefix = pdf + QStringLiteral(".render");
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(kRenderDpi), QStringLiteral("-png"),
                                              QStringLiteral("-singlefile"), pdf, prefix});
    if (render.waitForFinished(20000) && render.exitCode() == 0)
        out.page = QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
    return out;
}

// How the scan lies on the rendered page: as drawn, or turned a quarter to the left (its top
// edge along the page's left edge) or to the right.
enum class Turn { None, Left, Right };

// Share of the scan, in cells of 3 x 3 of its pixels, that the page shows within area when
// the scan is turned and stretched over that area. Cells, not pixels: the printed picture is
// smoothed and may be stored lossily, which blurs the scan's one-pixel lines.
double ShareShown(const QImage& page, const QRectF& area, const QImage& scan, Turn turn)
{
    if (page.isNull() || scan.isNull()) return 0;
    QImage expected = scan.convertToFormat(QImage::Format_RGB32);
    if (turn != Turn::None) expected = expected.transformed(QTransform().rotate(turn == Turn::Left ? -90 : 90));
    const QSize cells(std::max(1, expected.width() / 3), std::max(1, expected.height() / 3));
    const QImage want = expected.scaled(cells, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage got =
        page.copy(area.toRect()).scaled(cells, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(
            QImage::Format_RGB32);
    qint64 shown = 0;
    for (int y = 0; y < cells.height(); ++y)
        for (int x = 0; x < cells.width(); ++x) {
            const QRgb a = want.pixel(x, y), b = got.pixel(x, y);
            const int diff = std::max(
                {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            if (diff <= 40) ++shown;
        }
    return double(shown) / (double(cells.width()) * cells.height());
}

// Whether everything of the page outside area (less a band of two pixels for smoothing) is
// white: the unprintable margins stay blank.
bool BlankOutside(const QImage& page, const QRectF& area)
{
    const QRectF inner = area.adjusted(-2, -2, 2, 2);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            if (inner.contains(x + 0.5, y + 0.5)) continue;
            const QRgb c = page.pixel(x, y);
            if (std::min({qRed(c), qGreen(c), qBlue(c)}) < 230) return false;
        }
    return true;
}

// The printable area of a rendered sheet in pixels: the sheet less its margins.
QRectF PrintableArea(const QImage& page)
{
    const double m = PrivateCups::kMargin * kRenderDpi / 72.0;
    return QRectF(m, m, page.width() - 2 * m, page.height() - 2 * m);
}

bool SameSizeEitherWayRound(QSizeF a, QSizeF b)
{
    auto near = [](QSizeF p, QSizeF q) {
        return std::abs(p.width() - q.width()) < 1.5 && std::abs(p.height() - q.height()) < 1.5;
    };
    return near(a, b) || near(a, b.transposed());
}

// Share of the scan that the printed sheet shows stretched over its printable area, the way
// a copy lies on it: a wide scan on an upright sheet is turned a quarter (the filter turns a
// landscape page onto the sheet), so its long side runs along the sheet's.
double ShareOnSheet(const QImage& page, const QImage& scan)
{
    const QRectF area = PrintableArea(page);
    const bool turned = scan.width() > scan.height() && page.width() <= page.height();
    if (!turned) return ShareShown(page, area, scan, Turn::None);
    return std::max(ShareShown(page, area, scan, Turn::Left), ShareShown(page, area, scan, Turn::Right));
}

class CupsCopyTest : public ScanWindowTest {
protected:
    void SetUp() override
    {
        ScanWindowTest::SetUp();
        if (!TestCups().Running()) {
            const std::string why = "no private CUPS scheduler: " + TestCups().Error().toStdString();
            if (qEnvironmentVariable("PELORA_REQUIRE_CUPS") == QLatin1String("1")) FAIL() << why;
            GTEST_SKIP() << why;
        }
        // A queue of the test's own, the default printer while the test runs.
        queue_ = QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        queue_.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
        ASSERT_TRUE(TestCups().AddQueue(queue_, QStringLiteral("Letter"))) << TestCups().Error().toStdString();
        ASSERT_TRUE(TestCups().SetDefault(queue_)) << TestCups().Error().toStdString();
        ASSERT_EQ(QPrinterInfo::defaultPrinter().printerName(), queue_);
        SilenceSmallPictureHint();
        PickTestScanner();
    }

    // A custom frame of w x h millimetres at 25 dpi in colour, the device's dialog answered OK
    // with this test picture.
    void SetUpScan(const QString& w, const QString& h, const QString& testPicture)
    {
        ui().组合框4->setCurrentIndex(2);
        ui().编辑框4->setText(w);
        ui().编辑框5->setText(h);
        ui().编辑框1->setText(QStringLiteral("25"));
        ui().组合框2->setCurrentIndex(0);
        AnswerOptionsDialogWith(testPicture);
    }
    // Presses a button of the main tool bar and runs events until the copy has been handled.
    bool PressAndWait(int position)
    {
        ui().工具条1按钮[position]->trigger();
        return RunUntil([] { return ScannerState == QStringLiteral("0") && CopyPrintPending == 0 &&
                                    IdCopyFirstSide == 0 && IdCopySecondSide == 0; },
                        60000);
    }
    // What the queue printed, once it has no job left to do.
    Printed WaitForPrint()
    {
        EXPECT_TRUE(TestCups().WaitUntilIdle(queue_)) << TestCups().LogTail().toStdString();
        return ReadPrinted(TestCups().OutputFile(queue_));
    }

    QString queue_;
};

struct OrientationCase {
    const char* name;
    const char* width;  // millimetres
    const char* height;
    bool wide;
};

void PrintTo(const OrientationCase& c, std::ostream* os)
{
    *os << c.name;
}

class CupsCopyOrientationTest : public CupsCopyTest, public ::testing::WithParamInterface<OrientationCase> {};

TEST_P(CupsCopyOrientationTest, ACopyIsOneSheetOfTheQueuesPaperShowingTheWholeScan)
{
    const OrientationCase& c = GetParam();
    SetUpScan(QLatin1String(c.width), QLatin1String(c.height), QStringLiteral("Color pattern"));
    ASSERT_TRUE(PressAndWait(1));  // 普通复印
    EXPECT_TRUE(Messages().isEmpty());
    const QImage scan = canvas().Image();
    ASSERT_EQ(scan.width() > scan.height(), c.wide);

    const Printed printed = WaitForPrint();
    EXPECT_EQ(TestCups().CompletedJobs(queue_), 1);
    ASSERT_EQ(printed.pages, 1) << TestCups().LogTail().toStdString();
    // The queue's default paper, not Qt's own default (A4, which the queue offers too).
    EXPECT_TRUE(SameSizeEitherWayRound(printed.pagePoints, PrivateCups::SheetPoints(QStringLiteral("Letter"))))
        << printed.pagePoints.width() << " x " << printed.pagePoints.height();
    ASSERT_FALSE(printed.page.isNull());

    EXPECT_TRUE(BlankOutside(printed.page, PrintableArea(printed.page)));
    if (!c.wide) {
        EXPECT_LT(printed.page.width(), printed.page.height());
    }
    EXPECT_GT(ShareOnSheet(printed.page, scan), 0.95);
    // A wide scan printed portrait would lie unturned, squeezed onto the sheet.
    if (c.wide && printed.page.width() < printed.page.height()) {
        EXPECT_LT(ShareShown(printed.page, PrintableArea(printed.page), scan, Turn::None), 0.8);
    }
}

INSTANTIATE_TEST_SUITE_P(Scans, CupsCopyOrientationTest,
                         ::testing::Values(OrientationCase{"portrait", "60", "120", false},
                                           OrientationCase{"landscape", "120", "60", true},
                                           OrientationCase{"square", "80", "80", false}),
                         [](const ::testing::TestParamInfo<OrientationCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(CupsCopyTest, AnIdCardCopyPrintsBothSidesComposedOnOneSheet)
{
    SetUpScan(QStringLiteral("80"), QStringLiteral("50"), QStringLiteral("Color pattern"));
    // Long enough steps for the second side to arrive while the copy waits for it.
    SetWaitStepScale(0.05);
    QImage firstSide;
    SetDialogResponder([&](const DialogCall& call) {
        if (call.kind == DialogCall::Message) {
            firstSide = canvas().Image();
            ui().组合框2->setCurrentIndex(2);  // the second side in black and white
        }
        return DialogAnswer{};
    });
    ASSERT_TRUE(PressAndWait(2));  // 证件复印
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("准备好复印第二面后请点击【确定】")});
    const QImage composite = canvas().Image();
    ASSERT_FALSE(firstSide.isNull());

    const Printed printed = WaitForPrint();
    // One job, after the second side: the first side alone is never printed.
    EXPECT_EQ(TestCups().CompletedJobs(queue_), 1);
    ASSERT_EQ(printed.pages, 1) << TestCups().LogTail().toStdString();
    EXPECT_TRUE(SameSizeEitherWayRound(printed.pagePoints, PrivateCups::SheetPoints(QStringLiteral("Letter"))));
    EXPECT_TRUE(BlankOutside(printed.page, PrintableArea(printed.page)));
    EXPECT_GT(ShareOnSheet(printed.page, composite), 0.95);
    EXPECT_LT(ShareOnSheet(printed.page, firstSide), 0.8);
}

TEST_F(CupsCopyTest, WithoutADefaultPrinterTheCopyFails)
{
    ASSERT_TRUE(TestCups().RemoveQueue(queue_)) << TestCups().Error().toStdString();
    ASSERT_TRUE(QPrinterInfo::defaultPrinter().isNull());
    SetUpScan(QStringLiteral("60"), QStringLiteral("40"), QStringLiteral("Color pattern"));
    ASSERT_TRUE(PressAndWait(1));
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("打印失败")});
    EXPECT_FALSE(QFile::exists(TestCups().OutputFile(queue_)));
}

// The scheduler refuses the job, but Qt's CUPS print engine drops the answer to its submission:
// the job ends as if printed, so the program cannot tell and shows no "打印失败". This pins what
// a user sees today: no message and no print.
TEST_F(CupsCopyTest, ARejectedCopyIsLostWithoutAMessage)
{
    ASSERT_TRUE(TestCups().RejectJobs(queue_)) << TestCups().Error().toStdString();
    SetUpScan(QStringLiteral("60"), QStringLiteral("40"), QStringLiteral("Color pattern"));
    ASSERT_TRUE(PressAndWait(1));
    EXPECT_TRUE(Messages().isEmpty());
    EXPECT_TRUE(TestCups().WaitUntilIdle(queue_));
    EXPECT_EQ(TestCups().CompletedJobs(queue_), 0);
    EXPECT_FALSE(QFile::exists(TestCups().OutputFile(queue_)));
    // The job did reach the scheduler, which refused it.
    EXPECT_TRUE(TestCups().LogTail().contains(QLatin1String("server-error-not-accepting-jobs")))
        << TestCups().LogTail().toStdString();
}

}  // namespace
