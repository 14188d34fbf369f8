/*
 * Drives StartScan on a shown main window and checks the setup read from its controls, the canvas,
 * the global scan state and the printed PDF. A typical scan test fills the controls, raises the
 * pending flags of the mode it wants, starts the scan and runs the event loop, since a local scan
 * delivers its picture after StartScan has returned. The outcome is then read from globals such as
 * ScannerState and CurrentPicture and from the recorded messages. Those globals are shared between
 * tests, so the base fixture resets them before each one.
 */
#include "platform/ini_store.h"
#include "platform/printer.h"
#include "platform/scanner.h"
#include "scan/scan_start.h"
#include "held_sane_read.h"
#include "scan_window_fixture.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QRegularExpression>

#include <vector>

namespace {

class ScanStartTest : public ScanWindowTest {
protected:
    void SetUp() override
    {
        ScanWindowTest::SetUp();
        SilenceSmallPictureHint();
    }
    // The PDF path belongs to PrinterDevice, not to the window, so it would stay set for the next
    // test if it were not cleared here.
    void TearDown() override
    {
        PrinterDevice::SetPdfOutputForTests(QString());
        ScanWindowTest::TearDown();
    }
    // paper and colour are list positions. Paper 2 is the custom size, which takes w and h as
    // millimetres. The texts go in as they are, so a test can enter an empty or unreadable number.
    void SetControls(int paper, const QString& w, const QString& h, const QString& dpi, int colour)
    {
        ui().组合框4->setCurrentIndex(paper);
        ui().编辑框4->setText(w);
        ui().编辑框5->setText(h);
        ui().编辑框1->setText(dpi);
        ui().组合框2->setCurrentIndex(colour);
    }
    // Starts a scan and runs events until its picture has been handled.
    bool ScanAndWait()
    {
        // Raised before the start, because the wait below ends when handling the picture brings it
        // back to 0; left at 0, it would end the wait at once.
        PicturePending = 1;
        StartScan();
        // State 3 straight after the call shows that the scan is still under way. EXPECT rather
        // than ASSERT, as this function returns a value.
        EXPECT_EQ(ScannerState, QStringLiteral("3"));
        return RunUntil([] { return PicturePending == 0; });
    }
};

// The pixel type runs opposite to the colour list: index 0 gives 2, index 1 gives 1 and index 2
// gives 0.
struct SetupCase {
    const char* name;
    int paper;
    QString width, height, dpi;
    int colour;  // index in 组合框2
    ScanSetup expected;
};

TEST_F(ScanStartTest, SetupReadFromTheControls)
{
    // The source is the data of the chosen entry, not its position: the second entry sits at index
    // 1 but carries 3, which each case expects.
    ui().组合框1->addItem(QStringLiteral("a"), 0);
    ui().组合框1->addItem(QStringLiteral("b"), 3);
    ui().组合框1->setCurrentIndex(1);
    const double k = kInchesPerMillimetre;
    // Text that is no number counts as 0: height "abc" gives 0 inches and an empty resolution
    // gives 0 dpi. The oversized resolution stops at 2147483647, the largest 32-bit int.
    const std::vector<SetupCase> cases = {
        {"A4 colour", 0, "", "", "300", 0, {3, 300, QSizeF(210 * k, 297 * k), 2}},
        {"A3 grey", 1, "", "", "150", 1, {3, 150, QSizeF(11.6929197, 16.535442), 1}},
        {"custom 100 x 150 black and white", 2, "100", "150", "96", 2, {3, 96, QSizeF(3.93701, 5.905515), 0}},
        {"custom with a fraction", 2, "100.5", "abc", "96", 0, {3, 96, QSizeF(100.5 * k, 0), 2}},
        {"empty resolution leaves the device default", 0, "", "", "", 0, {3, 0, QSizeF(210 * k, 297 * k), 2}},
        {"a huge resolution is clamped, not wrapped", 0, "", "", "99999999999999", 0,
         {3, 2147483647, QSizeF(210 * k, 297 * k), 2}},
    };
    for (const SetupCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetControls(c.paper, c.width, c.height, c.dpi, c.colour);
        const ScanSetup s = ReadLocalScanSetup(true);
        EXPECT_EQ(s.source, c.expected.source);
        EXPECT_EQ(s.resolution, c.expected.resolution);
        EXPECT_EQ(s.pixelType, c.expected.pixelType);
        ASSERT_TRUE(s.frameInches.has_value());
        // Tight enough to pin the conversion factor: the A3 width is 297 x 0.0393701 = 11.6929197,
        // while 297 / 25.4 = 11.6929134 would be about 6e-6 off and fail.
        EXPECT_NEAR(s.frameInches->width(), c.expected.frameInches->width(), 1e-7);
        EXPECT_NEAR(s.frameInches->height(), c.expected.frameInches->height(), 1e-7);
        EXPECT_FALSE(ReadLocalScanSetup(false).frameInches.has_value());
    }
}

TEST_F(ScanStartTest, CanvasIsClearedUnlessOverlayOrAFirstIdSideIsPending)
{
    // A shared entry: the canvas rule runs, the local scan does not.
    ui().组合框1->addItem(QStringLiteral("共享\x05设备"), 100);
    struct Case {
        const char* name;
        bool overlay;
        int firstSide;
        bool cleared;
    } cases[] = {{"plain", false, 0, true}, {"overlay", true, 0, false}, {"ID-card first side", false, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Refilled for each case, as the plain one wipes the canvas to white. This colour packs to
        // 0x010203, the value expected below where nothing may be cleared.
        canvas().MutableImage().fill(qRgb(1, 2, 3));
        ui().选择框4->setChecked(c.overlay);
        IdCopyFirstSide = c.firstSide;
        StartScan();
        EXPECT_EQ(canvas().Image().pixel(0, 0) & 0xFFFFFF, c.cleared ? 0xFFFFFFu : 0x010203u);
        EXPECT_EQ(ScannerState, QStringLiteral("0"));  // no local scan started
    }
}

TEST_F(ScanStartTest, RealScansEndOnTheCanvasAndInTheCurrentPicture)
{
    PickTestScanner();
    // The expected sizes are mm x 25 / 25.4 with the fraction dropped: 100 x 150 mm gives 98.4 x
    // 147.6, so 98 x 147. A4 is first cut to 200 x 200 mm, which gives 196.85, so 196 each way.
    struct Case {
        const char* name;
        int paper;
        QString width, height;
        int colour;
        QString testPicture;
        int expectW, expectH;  // pixels at 25 dpi; the device clamps frames to 200 x 200 mm
        std::function<bool(QRgb)> pixelOk;
    };
    auto grey = [](QRgb c) { return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c); };
    auto blackOrWhite = [](QRgb c) { return (c & 0xFFFFFF) == 0 || (c & 0xFFFFFF) == 0xFFFFFF; };
    const std::vector<Case> cases = {
        {"colour A4", 0, "", "", 0, "Color pattern", 196, 196, nullptr},
        {"grey custom", 2, "100", "150", 1, "Grid", 98, 147, grey},
        {"line art A4", 0, "", "", 2, "Grid", 196, 196, blackOrWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetControls(c.paper, c.width, c.height, QStringLiteral("25"), c.colour);
        AnswerOptionsDialogWith(c.testPicture);
        ASSERT_TRUE(ScanAndWait());
        EXPECT_EQ(ScannerState, QStringLiteral("0"));
        EXPECT_EQ(canvas().width(), c.expectW);
        EXPECT_EQ(canvas().height(), c.expectH);
        const QImage shown = canvas().Image();
        EXPECT_EQ(CurrentPicture, canvas().Snapshot());
        bool coloured = false, allOk = true;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb p = shown.pixel(x, y);
                coloured = coloured || !grey(p);
                if (c.pixelOk && !c.pixelOk(p)) allOk = false;
            }
        EXPECT_TRUE(allOk);
        // The case without a pixel rule is the colour one; without this check a grey result would
        // pass there unnoticed.
        if (!c.pixelOk) EXPECT_TRUE(coloured);
    }
}

TEST_F(ScanStartTest, WithoutThePromptTheDeviceDialogStaysClosed)
{
    PickTestScanner();
    SetControls(2, QStringLiteral("40"), QStringLiteral("20"), QStringLiteral("25"), 0);
    ui().提示界面->setChecked(false);
    bool dialogShown = false;
    // Accepts the dialog as well as noting it, so if it did appear the scan could still go on and
    // the flag would tell.
    ScannerDevice::SetOptionsDialogResponderForTests([&](QDialog&) { return dialogShown = true; });
    ASSERT_TRUE(ScanAndWait());
    EXPECT_FALSE(dialogShown);
    EXPECT_EQ(canvas().width(), 39);
    EXPECT_EQ(canvas().height(), 19);
    EXPECT_EQ(canvas().Image().pixel(5, 5) & 0xFFFFFF, 0u);  // the device's default: solid black
}

TEST_F(ScanStartTest, TheToolBarsNormalScanFillsThePageCanvas)
{
    PickTestScanner();
    SetControls(2, QStringLiteral("50"), QStringLiteral("30"), QStringLiteral("25"), 0);
    AnswerOptionsDialogWith(QStringLiteral("Color pattern"));
    canvas().MutableImage().fill(qRgb(1, 2, 3));
    ui().工具条1按钮[0]->trigger();
    // PicturePending is not raised here. State 0 alone could hold before the scan begins, so the
    // picture, empty since SetUp, must have arrived too.
    ASSERT_TRUE(RunUntil([] { return ScannerState == QStringLiteral("0") && !CurrentPicture.isEmpty(); }));
    EXPECT_EQ(canvas().width(), 49);
    EXPECT_EQ(canvas().height(), 29);
    EXPECT_EQ(CurrentPicture, canvas().Snapshot());
}

TEST_F(ScanStartTest, CancelledDeviceDialogEndsTheScanSilently)
{
    PickTestScanner();
    SetControls(0, "", "", QStringLiteral("25"), 0);
    ui().提示界面->setChecked(true);
    ScannerDevice::SetOptionsDialogResponderForTests([](QDialog&) { return false; });
    // The checks follow without running events, so a refused dialog must have wound up the scan by
    // the time this call returns.
    StartScan();
    EXPECT_EQ(ScannerState, QStringLiteral("0"));
    EXPECT_EQ(ScanEndedWithoutPage, 2);
    EXPECT_FALSE(ui().数码设备1->Busy());
    EXPECT_TRUE(CurrentPicture.isEmpty());
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(ScanStartTest, IdCardSecondSideThatEndsWithoutAPageFailsAtOnce)
{
    PickTestScanner();
    SetControls(2, QStringLiteral("80"), QStringLiteral("50"), QStringLiteral("25"), 0);
    HeldSaneReads reads(ui().数码设备1, SANE_STATUS_GOOD, /*held=*/false);
    // The first side scans; the device fails on the second.
    SetDialogResponder([&](const DialogCall& call) {
        // The prompt comes between the two scans, so failing the reads from here on hits the
        // second side and leaves the first intact.
        if (call.text == QStringLiteral("准备好复印第二面后请点击【确定】")) reads.EndReadsWith(SANE_STATUS_IO_ERROR);
        return DialogAnswer{};
    });
    SetWaitStepScale(0.05);
    int steps = 0;
    // A low count shows that the wait stops on the failed scan instead of running its course.
    SetWaitStepHookForTests([&] { ++steps; });
    IdCopyFirstSide = 1;
    IdCopyNoPrint = 1;
    const bool handled = ScanAndWait();
    // Taken off before the ASSERT, which leaves the function on failure: the hook refers to the
    // local steps and must not outlive it.
    SetWaitStepHookForTests(nullptr);
    ASSERT_TRUE(handled);
    EXPECT_LT(steps, 100);
    EXPECT_EQ(Messages(), (QStringList{QStringLiteral("准备好复印第二面后请点击【确定】"),
                                       QStringLiteral("扫描第二面失败")}));
    EXPECT_EQ(IdCopySecondSide, 0);
    EXPECT_EQ(ScannerState, QStringLiteral("0"));
    EXPECT_EQ(canvas().width(), 78);  // the first side stays
}

// The page is held after four of its reads (an A4 colour page at 600 dpi takes about 64), so
// the window goes in the middle of it, with the device's transfer under way.
TEST_F(ScanStartTest, WindowClosingMidReadEndsTheScanQuietly)
{
    PickTestScanner();
    SetControls(0, "", "", QStringLiteral("600"), 0);
    HeldSaneReads reads(ui().数码设备1, SANE_STATUS_GOOD, /*held=*/false);
    reads.HoldAfterReads(4);
    StartScan();
    ASSERT_TRUE(RunUntil([&] { return reads.Calls() > 8; }));
    // Ownership leaves the fixture here, so the window goes while the page is unfinished; that
    // page must neither reach CurrentPicture nor cause a message.
    DestroyMainWindow(std::move(window_));
    EXPECT_TRUE(CurrentPicture.isEmpty());
    EXPECT_TRUE(Messages().isEmpty());
}

// Width over height of the first page box of a PDF.
double PdfAspect(const QByteArray& pdf)
{
    // Captures left, bottom, right and top, so [0 0 842 595] gives 842 / 595 = 1.415. Latin-1
    // turns each byte into one character, so binary parts of the PDF cannot upset the decoding.
    // Without a box the result is 0, which the caller asserts against.
    static const QRegularExpression box(
        QStringLiteral("/MediaBox\\s*\\[\\s*([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)\\s*\\]"));
    const auto m = box.match(QString::fromLatin1(pdf));
    if (!m.hasMatch()) return 0;
    return (m.captured(3).toDouble() - m.captured(1).toDouble()) /
           (m.captured(4).toDouble() - m.captured(2).toDouble());
}

TEST_F(ScanStartTest, CopyPrintsTheScanInTheCanvasOrientation)
{
    PickTestScanner();
    const QString pdf = File(QStringLiteral("copy.pdf"));
    PrinterDevice::SetPdfOutputForTests(pdf);
    // The square is the boundary case: 60 x 60 counts as portrait, so the canvas must be wider
    // than it is high to give a landscape page.
    struct Case {
        QString width, height;
        bool landscape;
    } cases[] = {{"120", "60", true}, {"60", "120", false}, {"60", "60", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width.toStdString() + " x " + c.height.toStdString());
        // Without this, the PDF of the case before would be measured if the current one printed
        // nothing.
        QFile::remove(pdf);
        SetControls(2, c.width, c.height, QStringLiteral("25"), 0);
        CopyPrintPending = 1;
        ASSERT_TRUE(ScanAndWait());
        EXPECT_EQ(CopyPrintPending, 0);
        const double aspect = PdfAspect(ReadFileBytes(pdf));
        ASSERT_GT(aspect, 0);
        EXPECT_EQ(aspect > 1, c.landscape);
    }
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(ScanStartTest, IdCardCopyScansBothSidesAndPrintsTheComposite)
{
    PickTestScanner();
    const QString pdf = File(QStringLiteral("id.pdf"));
    PrinterDevice::SetPdfOutputForTests(pdf);
    // Long enough steps for a real second scan to arrive during the wait.
    SetWaitStepScale(0.05);
    for (int noPrint : {0, 1}) {
        SCOPED_TRACE(noPrint ? "no print" : "print");
        QFile::remove(pdf);
        // Recorded messages pile up, so the second round would otherwise see the first round's
        // prompt as well.
        ClearRecordedDialogs();
        SetControls(2, QStringLiteral("80"), QStringLiteral("50"), QStringLiteral("25"), 0);
        IdCopyNoPrint = noPrint;
        // A pending first side keeps StartScan from clearing the canvas, so the composite of the
        // last round has to be wiped here.
        canvas().Clear();
        IdCopyFirstSide = 1;
        // One call covers the whole copy: the prompt, the second scan and any printing are over
        // when it returns, hence both side flags at 0.
        ASSERT_TRUE(ScanAndWait());
        EXPECT_EQ(IdCopyFirstSide, 0);
        EXPECT_EQ(IdCopySecondSide, 0);
        EXPECT_EQ(ScannerState, QStringLiteral("0"));
        EXPECT_EQ(Messages(), QStringList{QStringLiteral("准备好复印第二面后请点击【确定】")});
        EXPECT_EQ(canvas().width(), 78);  // the second side kept the first side's frame
        EXPECT_EQ(CurrentPicture, canvas().Snapshot());
        EXPECT_EQ(QFile::exists(pdf), noPrint == 0);
    }
}

}  // namespace
