// The printer adapter, printing into a PDF file.
#include "platform/printer.h"
#include "test_support.h"

#include <QFile>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>

namespace {

// The PDF path is a static setting of PrinterDevice, not of one object, so the fixture clears it
// after each test; otherwise the next test would start with this one's path.
class PrinterTest : public ProgramDirTest {
protected:
    void TearDown() override
    {
        PrinterDevice::SetPdfOutputForTests(QString());
        ProgramDirTest::TearDown();
    }
};

// Width and height of the PDF's first page box, in points.
QSizeF MediaBox(const QByteArray& pdf)
{
    // The pattern is compiled once and captures the four numbers of the box, left, bottom, right
    // and top.
    static const QRegularExpression box(
        QStringLiteral("/MediaBox\\s*\\[\\s*([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)\\s*\\]"));
    // Latin-1 maps each byte to one character, so the binary parts of the PDF cannot upset the
    // search.
    const auto m = box.match(QString::fromLatin1(pdf));
    // A default QSizeF has negative sides and counts as empty, which the caller's ASSERT catches.
    if (!m.hasMatch()) return {};
    return {m.captured(3).toDouble() - m.captured(1).toDouble(), m.captured(4).toDouble() - m.captured(2).toDouble()};
}

// The first page rendered at a low resolution (poppler's pdftoppm); null when it fails.
QImage RenderFirstPage(const QString& pdf)
{
    const QString prefix = pdf + QStringLiteral(".render");
    QProcess p;
    // With -singlefile, pdftoppm adds ".png" to the prefix without a page number. At 20 dpi an A4
    // page is about 165 by 234 pixels, enough to measure an area.
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), pdf, prefix});
    // If the program is not installed, the process never runs and waitForFinished returns false,
    // so that case also ends in a null image.
    if (!p.waitForFinished(20000) || p.exitCode() != 0) return {};
    // Format_RGB32 stores a pixel in 32 bits, which RedShare relies on when it reads a row as
    // QRgb.
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// Share of the picture's pixels that are clearly red.
double RedShare(const QImage& img)
{
    // The limits leave room for blended pixels at the picture's edge, and a null image gives 0
    // instead of a division by zero.
    qint64 red = 0;
    for (int y = 0; y < img.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qRed(row[x]) > 200 && qGreen(row[x]) < 60 && qBlue(row[x]) < 60) ++red;
    }
    return img.isNull() ? 0.0 : double(red) / (double(img.width()) * img.height());
}

}  // namespace

TEST_F(PrinterTest, PrintsAStretchedPictureInEitherOrientation)
{
    // The picture is 2:1, unlike the page in either orientation, so it fills the page only if it
    // is stretched.
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (bool landscape : {false, true}) {
        SCOPED_TRACE(landscape ? "landscape" : "portrait");
        const QString pdf = File(landscape ? "landscape.pdf" : "portrait.pdf");
        PrinterDevice::SetPdfOutputForTests(pdf);
        PrinterDevice printer;
        ASSERT_TRUE(printer.StartJob(landscape));
        // The page size has to be asked for after StartJob; without a job the width is 0, as the
        // next test shows.
        const int w = printer.PageWidth(), h = printer.PageHeight();
        EXPECT_GT(w, 1000);  // device pixels of a high-resolution page
        EXPECT_EQ(w > h, landscape);
        printer.DrawPicture(picture, 0, 0, w, h);
        // The job has to end before the file is read, because a PDF is completed only when
        // printing finishes.
        EXPECT_TRUE(printer.EndJob());

        const QByteArray bytes = ReadFileBytes(pdf);
        ASSERT_TRUE(bytes.startsWith("%PDF"));
        const QSizeF page = MediaBox(bytes);
        ASSERT_FALSE(page.isEmpty());
        // A4 either way round.
        const double ratio = landscape ? page.width() / page.height() : page.height() / page.width();
        EXPECT_NEAR(ratio, 297.0 / 210.0, 0.01);
        // The picture covers the printable page: all but the margins is red.
        const QImage rendered = RenderFirstPage(pdf);
        ASSERT_FALSE(rendered.isNull());
        EXPECT_EQ(rendered.width() > rendered.height(), landscape);
        // The unprinted margins stay white, so up to a tenth of the page may be something other
        // than red.
        EXPECT_GT(RedShare(rendered), 0.9);
    }
}

TEST_F(PrinterTest, AJobMustBeStartedBeforeItEnds)
{
    PrinterDevice::SetPdfOutputForTests(File("unused.pdf"));
    PrinterDevice printer;
    EXPECT_FALSE(printer.EndJob());
    EXPECT_EQ(printer.PageWidth(), 0);
    printer.DrawPicture(QImage(4, 4, QImage::Format_RGB32), 0, 0, 4, 4);  // ignored, no crash
    EXPECT_FALSE(QFile::exists(File("unused.pdf")));
}

TEST_F(PrinterTest, NoPrinterMeansTheJobDoesNotStart)
{
    // With a default printer present, StartJob could send a real job to it, so the test is skipped
    // there.
    if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "this machine has a default printer";
    PrinterDevice printer;
    EXPECT_FALSE(printer.StartJob(false));
    EXPECT_FALSE(printer.EndJob());
}
