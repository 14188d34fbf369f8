// The scanner adapter against SANE's virtual `test` device.
#include "platform/bmp_codec.h"
#include "platform/empty_read_backoff.h"
#include "platform/sane_image.h"
#include "platform/sane_reader.h"
#include "platform/scanner.h"
#include "test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>

namespace {

// SetFrame is given inches while the tests think in millimetres: 210 mm becomes about 8.27.
constexpr double kInchPerMm = 0.0393701;

// The virtual device lives in the project's SANE folder.
void UseProjectSaneConfig()
{
    // A folder chosen in the environment wins. The variable has to be set before the device list
    // is read, which is why SetUp calls this before it creates the ScannerDevice.
    if (qEnvironmentVariableIsEmpty("SANE_CONFIG_DIR"))
        qputenv("SANE_CONFIG_DIR", PELORA_SOURCE_DIR "/data/sane");
}

struct Page {
    QByteArray bytes;
    int width = 0;
    int height = 0;
};

// What one acquisition delivered.
struct Outcome {
    std::vector<Page> pages;
    int status = -1;  // -1: did not end in time
    // Kept apart from pages.size(), so that a test can compare the reported count with the pages
    // that really arrived.
    int endedWithPages = -1;  // the page count acquisitionEnded reported
};

// Runs the event loop until acquisitionEnded or the time is up.
Outcome WaitForEnd(ScannerDevice& dev, int timeoutMs = 20000)
{
    // Callers start the acquisition first and connect here afterwards. That works because the
    // signals are delivered from the event loop, which does not run until exec below.
    Outcome out;
    QEventLoop loop;
    auto c1 = QObject::connect(&dev, &ScannerDevice::imageAcquired, [&](const QByteArray& b, int w, int h) {
        out.pages.push_back({b, w, h});
    });
    auto c2 = QObject::connect(&dev, &ScannerDevice::acquisitionEnded, [&](int status, int pages) {
        out.status = status;
        out.endedWithPages = pages;
        loop.quit();
    });
    // The loop is the timer's context object, so a timer still pending when the function returns
    // goes away with the loop and cannot call into a dead one.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    // Both lambdas hold references to locals of this function, so they must be disconnected before
    // it returns; the device lives on and will emit again.
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    return out;
}

// Sets device options the way a user would: through the options dialog, answered OK.
using OptionValues = std::map<QString, QVariant>;
// The responder is kept until it is replaced or cleared, long after this call, so it captures the
// values by copy. With ok false the controls are still changed but the dialog is refused.
void AnswerDialogWith(const OptionValues& values, bool ok = true)
{
    ScannerDevice::SetOptionsDialogResponderForTests([values, ok](QDialog& dialog) {
        for (const auto& [name, value] : values) {
            // The controls carry the SANE option name as object name. If one is missing, the
            // EXPECT reports it and the casts of the null pointer below give null, so the other
            // values are still set.
            QWidget* w = dialog.findChild<QWidget*>(name);
            EXPECT_NE(w, nullptr) << name.toStdString();
            // On a list that is not editable, setCurrentText does nothing when no entry has that
            // text, so the value must match an entry exactly.
            if (auto* box = qobject_cast<QComboBox*>(w)) box->setCurrentText(value.toString());
            if (auto* box = qobject_cast<QCheckBox*>(w)) box->setChecked(value.toBool());
            if (auto* box = qobject_cast<QSpinBox*>(w)) box->setValue(value.toInt());
            if (auto* box = qobject_cast<QDoubleSpinBox*>(w)) box->setValue(value.toDouble());
        }
        return ok;
    });
}

// Runs events for ms of real time (not scaled like the program's waits).
void RunEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

int PixelsFor(double mm, int dpi) { return static_cast<int>(mm * dpi / 25.4); }

class ScannerTest : public ProgramDirTest {
protected:
    void SetUp() override
    {
        ProgramDirTest::SetUp();
        UseProjectSaneConfig();
        dev_ = std::make_unique<ScannerDevice>();
        dev_->RefreshSources();
        // If the virtual device is not listed, IndexOf returns -1, which SelectSource refuses, and
        // the test stops here instead of failing later in odd places.
        ASSERT_TRUE(dev_->SelectSource(IndexOf("test:0")));
    }
    // The responder may refer to dev_ or to locals of the test, so it is cleared first. The device
    // goes next, before the base class does its own cleanup.
    void TearDown() override
    {
        ScannerDevice::SetOptionsDialogResponderForTests(nullptr);
        dev_.reset();
        ProgramDirTest::TearDown();
    }
    int IndexOf(const QString& name) const
    {
        for (int i = 0; i < dev_->SourceCount(); ++i)
            if (dev_->SourceName(i) == name) return i;
        return -1;
    }
    // A low-resolution page with the given frame in millimetres and pixel type.
    Outcome Scan(double widthMm, double heightMm, int pixelType, int dpi = 50)
    {
        // These setters are ignored while a read is running, so one scan has to end before the
        // next call. Callers pass pixel type 0 for black and white, 1 for grey and 2 for colour.
        dev_->SetResolution(dpi, dpi);
        dev_->SetFrame(0, 0, widthMm * kInchPerMm, heightMm * kInchPerMm);
        dev_->SetPixelType(pixelType);
        EXPECT_TRUE(dev_->Acquire(false));
        return WaitForEnd(*dev_);
    }
    // Values applied through the dialog stay on the device for later scans. Tests build on that
    // and name only what changes from one scan to the next.
    Outcome ScanWithDialog(const OptionValues& values)
    {
        AnswerDialogWith(values);
        EXPECT_TRUE(dev_->Acquire(true));
        return WaitForEnd(*dev_);
    }

    // Held by pointer so that a test can destroy the device at a chosen moment, even in the middle
    // of a read.
    std::unique_ptr<ScannerDevice> dev_;
};

// Every pixel of the picture bytes, checked against pred.
template <typename Pred>
bool AllPixels(const QByteArray& bytes, Pred pred)
{
    // Bytes that do not decode give false, so a broken picture cannot pass as one whose pixels all
    // match.
    const QImage img = DecodeBmp(bytes);
    if (img.isNull()) return false;
    for (int y = 0; y < img.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (!pred(row[x])) return false;
    }
    return true;
}

}  // namespace

TEST_F(ScannerTest, SourceListAndSelection)
{
    EXPECT_GE(IndexOf("test:0"), 0);
    EXPECT_GE(IndexOf("test:1"), 0);
    dev_->SetCurrentSource(IndexOf("test:0"));
    EXPECT_EQ(dev_->CurrentSourceName(), "test:0");
    // Both ends of the range are tried: -1 is what a failed lookup gives, and SourceCount() is one
    // past the last index.
    EXPECT_FALSE(dev_->SelectSource(-1));
    EXPECT_FALSE(dev_->SelectSource(dev_->SourceCount()));
    EXPECT_TRUE(dev_->SelectSource(IndexOf("test:1")));
    EXPECT_EQ(dev_->CurrentSourceName(), "test:0");  // selecting opens, it does not move the index
}

TEST_F(ScannerTest, ResolutionIsSetAndReadBackZeroLeavesIt)
{
    dev_->SetResolution(75, 75);
    EXPECT_EQ(dev_->Resolution(), 75);
    dev_->SetResolution(0, 0);
    EXPECT_EQ(dev_->Resolution(), 75);
    dev_->SetResolution(5000, 5000);  // clamped to the device's range
    EXPECT_EQ(dev_->Resolution(), 1200);
}

TEST_F(ScannerTest, PagesArriveAsTwentyFourBitPictureBytes)
{
    // The virtual device is at most 200 mm wide and high. An A4 request of 210 by 297 mm therefore
    // comes back as 200 by 200 mm, which is 393 by 393 pixels at 50 dpi.
    struct Case {
        const char* name;
        double widthMm, heightMm;  // asked for
        int pixelType;
        double expectW, expectH;  // what the device gives, in mm
    } cases[] = {
        {"colour A4 clamped", 210, 297, 2, 200, 200},
        {"grey A4 clamped", 210, 297, 1, 200, 200},
        {"black and white A4 clamped", 210, 297, 0, 200, 200},
        {"colour custom", 100, 150, 2, 100, 150},
        {"grey custom", 100, 150, 1, 100, 150},
        {"black and white custom", 100, 150, 0, 100, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome out = Scan(c.widthMm, c.heightMm, c.pixelType);
        EXPECT_EQ(out.status, ScannerDevice::Finished);
        ASSERT_EQ(out.pages.size(), 1u);
        EXPECT_EQ(out.endedWithPages, 1);
        const Page& p = out.pages[0];
        EXPECT_EQ(p.width, PixelsFor(c.expectW, 50));
        EXPECT_EQ(p.height, PixelsFor(c.expectH, 50));
        BmpInfo info;
        ASSERT_TRUE(ReadBmpInfo(p.bytes, &info));
        EXPECT_EQ(info.bitsPerPixel, 24);
        EXPECT_EQ(info.width, p.width);
        EXPECT_EQ(info.height, p.height);
        // A row of 393 pixels has 1179 bytes and is padded to 1180, so a stray value in the
        // padding byte would make this comparison fail.
        EXPECT_EQ(p.bytes, EncodeBmp24(DecodeBmp(p.bytes)));  // the one layout, padding zeroed
        // The device's default picture is solid black in every mode (line-art bits included).
        EXPECT_TRUE(AllPixels(p.bytes, [](QRgb c) { return (c & 0xFFFFFFu) == 0; }));
        EXPECT_FALSE(dev_->Busy());
    }
}

TEST_F(ScannerTest, OptionsDialogShowsSettableOptionsAndAppliesThemOnOk)
{
    // The mode is set before the dialog opens, because it decides which options are active and so
    // which controls exist.
    dev_->SetPixelType(1);
    QStringList shown;
    // Starts as true so that the check after the scan fails if the responder never ran.
    bool threePassShown = true;
    // Acquire(true) calls the responder before it returns, so the references to the locals are
    // valid for the whole call. The device already counts as busy at that point.
    ScannerDevice::SetOptionsDialogResponderForTests([&](QDialog& dialog) {
        // Names starting with "qt_" belong to Qt's own inner widgets, such as the line edit inside
        // a spin box, and are no scanner options.
        for (QWidget* w : dialog.findChildren<QWidget*>())
            if (!w->objectName().isEmpty() && !w->objectName().startsWith("qt_")) shown << w->objectName();
        // Lists, switches and ranges each get their own kind of control.
        EXPECT_NE(dialog.findChild<QComboBox*>("mode"), nullptr);
        EXPECT_NE(dialog.findChild<QCheckBox*>("hand-scanner"), nullptr);
        EXPECT_NE(dialog.findChild<QDoubleSpinBox*>("resolution"), nullptr);
        EXPECT_NE(dialog.findChild<QComboBox*>("depth"), nullptr);
        threePassShown = dialog.findChild<QWidget*>("three-pass") != nullptr;
        EXPECT_TRUE(dev_->Busy());
        EXPECT_FALSE(dev_->Acquire(false));  // no second start while the dialog is open
        auto* res = dialog.findChild<QDoubleSpinBox*>("resolution");
        if (res) {
            EXPECT_EQ(res->minimum(), 1);
            EXPECT_EQ(res->maximum(), 1200);
            res->setValue(30);
        }
        // The default picture is black, so a white page proves that the choice in the dialog
        // reached the device before the scan.
        dialog.findChild<QComboBox*>("test-picture")->setCurrentText("Solid white");
        return true;
    });
    ASSERT_TRUE(dev_->Acquire(true));
    const Outcome out = WaitForEnd(*dev_);
    EXPECT_FALSE(threePassShown);  // inactive in grey mode
    EXPECT_FALSE(shown.contains("bool-hard-select"));  // not settable by software
    EXPECT_EQ(dev_->Resolution(), 30);
    ASSERT_EQ(out.pages.size(), 1u);
    EXPECT_TRUE(AllPixels(out.pages[0].bytes, [](QRgb c) { return (c & 0xFFFFFFu) == 0xFFFFFFu; }));
}

TEST_F(ScannerTest, OptionsDialogCancelStartsNothing)
{
    dev_->SetResolution(50, 50);
    // The control is set to 30 and the dialog is then refused, so a change that is applied too
    // early would show in the resolution.
    AnswerDialogWith({{"resolution", 30}}, false);
    int signals = 0;
    QObject::connect(dev_.get(), &ScannerDevice::imageAcquired, [&] { ++signals; });
    QObject::connect(dev_.get(), &ScannerDevice::acquisitionEnded, [&] { ++signals; });
    EXPECT_FALSE(dev_->Acquire(true));
    EXPECT_FALSE(dev_->Busy());
    WaitSteps(5, 20, [] { return false; });
    EXPECT_EQ(signals, 0);
    EXPECT_EQ(dev_->Resolution(), 50);  // the dialog's change was not applied
}

TEST_F(ScannerTest, CancelWhileTheOptionsDialogIsOpenStartsNothing)
{
    dev_->SetResolution(50, 50);
    // The cancel arrives while Acquire is still inside the dialog, before any reader runs, so it
    // has to be remembered until the dialog closes.
    ScannerDevice::SetOptionsDialogResponderForTests([this](QDialog&) {
        dev_->Cancel();
        return true;  // OK after the cancel: the cancel still holds
    });
    int signals = 0;
    QObject::connect(dev_.get(), &ScannerDevice::imageAcquired, [&] { ++signals; });
    QObject::connect(dev_.get(), &ScannerDevice::acquisitionEnded, [&] { ++signals; });
    EXPECT_FALSE(dev_->Acquire(true));
    EXPECT_TRUE(dev_->DialogCancelled());
    EXPECT_FALSE(dev_->Busy());
    // Running the event loop for a while gives a wrongly started scan the chance to deliver its
    // signals.
    RunEventsFor(300);
    EXPECT_EQ(signals, 0);
    // The next acquisition is not touched by the old cancel.
    const Outcome next = Scan(20, 20, 1);
    // DialogCancelled describes the latest acquisition, so starting a new one resets it.
    EXPECT_FALSE(dev_->DialogCancelled());
    EXPECT_EQ(next.status, ScannerDevice::Finished);
    EXPECT_EQ(next.pages.size(), 1u);
}

TEST_F(ScannerTest, ReadsThatKeepComingBackEmptyBackOff)
{
    // Must be larger than EmptyReadBackoff::kFreeEmptyReads, or no read would be followed by a
    // sleep and the count at the end would prove nothing.
    constexpr int kEmptyReads = 500;
    // The counters are atomic because the hooks run on the reader's thread while the test body
    // waits in the event loop.
    std::atomic<int> reads{0};
    SetSaneReadForTests([&](SANE_Handle h, SANE_Byte* buf, SANE_Int max, SANE_Int* len) {
        // The first 500 calls report success with zero bytes; from call 501 on the real sane_read
        // supplies the page, so the scan can still finish.
        if (++reads <= kEmptyReads) {
            *len = 0;
            return SANE_STATUS_GOOD;
        }
        return sane_read(h, buf, max, len);
    });
    std::atomic<int> sleeps{0};
    // The replacement counts and returns at once, so the test does not spend the time the waits
    // would take.
    EmptyReadBackoff::SetSleeperForTests([&](std::chrono::milliseconds) { ++sleeps; });
    const Outcome out = Scan(20, 20, 1);
    // Both hooks refer to locals of this test. They are removed before the first ASSERT, which
    // could leave the function early.
    SetSaneReadForTests(nullptr);
    EmptyReadBackoff::SetSleeperForTests(nullptr);
    EXPECT_EQ(out.status, ScannerDevice::Finished);
    ASSERT_EQ(out.pages.size(), 1u);
    EXPECT_EQ(out.pages[0].width, PixelsFor(20, 50));
    // Every empty read after the first run of free ones sleeps once; reads with bytes never do.
    EXPECT_EQ(sleeps, kEmptyReads - EmptyReadBackoff::kFreeEmptyReads);
}

TEST(EmptyReadBackoffTest, SleepsOnlyInLongRunsOfEmptyReads)
{
    const int free = EmptyReadBackoff::kFreeEmptyReads;
    // In an unbroken run of empty reads the first `free` cost nothing and each later one sleeps
    // once. In the fourth case, free + 5 empty reads give 5 sleeps, a single byte resets the
    // count, and free + 3 more give 3, so 8 in all.
    const struct {
        const char* name;
        std::vector<std::pair<int, size_t>> runs;  // (count, bytes of each read)
        int sleeps;
    } cases[] = {
        {"reads with bytes", {{1000, 4096}}, 0},
        {"a short run of empty reads", {{free, 0}, {1, 10}}, 0},
        {"a long run of empty reads", {{free + 100, 0}}, 100},
        {"bytes start the count again", {{free + 5, 0}, {1, 1}, {free + 3, 0}}, 8},
        {"a spinning device", {{1000000, 0}}, 1000000 - free},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int sleeps = 0;
        EmptyReadBackoff backoff([&](std::chrono::milliseconds ms) {
            // A wait of zero milliseconds would leave the reader spinning, so the length is
            // checked as well as the number of waits.
            EXPECT_GT(ms.count(), 0);
            ++sleeps;
        });
        for (const auto& [count, bytes] : c.runs)
            for (int i = 0; i < count; ++i) backoff.Record(bytes);
        EXPECT_EQ(sleeps, c.sleeps);
    }
}

TEST_F(ScannerTest, PictureContentSurvivesEveryFrameLayout)
{
    dev_->SetResolution(50, 50);
    dev_->SetFrame(0, 0, 60 * kInchPerMm, 40 * kInchPerMm);
    dev_->SetPixelType(2);
    const Outcome single = ScanWithDialog({{"test-picture", "Color pattern"}});
    ASSERT_EQ(single.pages.size(), 1u);
    const QImage colour = DecodeBmp(single.pages[0].bytes);
    // The picture must hold real colour. In a grey one the three channels are equal, and a
    // three-pass merge that mixed them up would still compare as the same.
    bool coloured = false;
    for (int y = 0; y < colour.height() && !coloured; ++y)
        for (int x = 0; x < colour.width(); ++x)
            if (qRed(colour.pixel(x, y)) != qGreen(colour.pixel(x, y))) coloured = true;
    EXPECT_TRUE(coloured);

    // Three frames merged give the same picture as one frame.
    const Outcome threePass = ScanWithDialog({{"three-pass", true}});
    ASSERT_EQ(threePass.pages.size(), 1u);
    EXPECT_EQ(DecodeBmp(threePass.pages[0].bytes), colour);

    // The black-and-white grid in 8-bit grey, 16-bit grey and line art is one picture (line-art
    // bits are black ink, 16-bit samples two bytes each).
    dev_->SetPixelType(1);
    // The order matters, as "Grid" stays selected for the two scans that follow. Those change only
    // the depth and then the mode, so any difference between the pictures comes from the sample
    // format.
    const Outcome grey = ScanWithDialog({{"test-picture", "Grid"}});
    const Outcome deep = ScanWithDialog({{"depth", "16"}});
    dev_->SetPixelType(0);
    const Outcome lineArt = ScanWithDialog({});
    ASSERT_EQ(grey.pages.size(), 1u);
    ASSERT_EQ(deep.pages.size(), 1u);
    ASSERT_EQ(lineArt.pages.size(), 1u);
    const QImage grid = DecodeBmp(grey.pages[0].bytes);
    EXPECT_EQ(DecodeBmp(deep.pages[0].bytes), grid);
    EXPECT_EQ(DecodeBmp(lineArt.pages[0].bytes), grid);
    // An all-black or all-white page would make the comparisons above pass without testing
    // anything, so the grid must contain both.
    EXPECT_FALSE(AllPixels(grey.pages[0].bytes, [](QRgb c) { return (c & 0xFFFFFFu) == 0; }));
    EXPECT_FALSE(AllPixels(grey.pages[0].bytes, [](QRgb c) { return (c & 0xFFFFFFu) == 0xFFFFFFu; }));
}

TEST_F(ScannerTest, UnknownPageHeightTakesTheLinesThatArrived)
{
    dev_->SetResolution(50, 50);
    dev_->SetFrame(0, 0, 60 * kInchPerMm, 40 * kInchPerMm);
    const Outcome out = ScanWithDialog({{"hand-scanner", true}});
    EXPECT_EQ(out.status, ScannerDevice::Finished);
    ASSERT_EQ(out.pages.size(), 1u);
    // The 60 mm asked for above does not apply in this mode. The device delivers 110 mm, which is
    // 216 pixels at 50 dpi.
    EXPECT_EQ(out.pages[0].width, PixelsFor(110, 50));  // a hand scanner's fixed width
    EXPECT_GT(out.pages[0].height, 0);
    EXPECT_TRUE(DecodeBmp(out.pages[0].bytes).size() == QSize(out.pages[0].width, out.pages[0].height));
}

TEST_F(ScannerTest, AcquireWhileReadingIsIgnored)
{
    dev_->SetResolution(50, 50);
    dev_->SetPixelType(1);
    ASSERT_TRUE(dev_->Acquire(false));
    // The device is busy as soon as Acquire returns, before the event loop has run once.
    EXPECT_TRUE(dev_->Busy());
    EXPECT_FALSE(dev_->Acquire(false));
    EXPECT_FALSE(dev_->SelectSource(IndexOf("test:1")));  // the open device stays while it reads
    dev_->SetResolution(100, 100);                        // settings wait for the read to end
    EXPECT_EQ(dev_->Resolution(), 50);
    const Outcome out = WaitForEnd(*dev_);
    EXPECT_EQ(out.status, ScannerDevice::Finished);
    EXPECT_EQ(out.pages.size(), 1u);
    EXPECT_FALSE(dev_->Busy());
}

TEST_F(ScannerTest, NextAcquisitionMayStartInsideThePageHandler)
{
    dev_->SetResolution(50, 50);
    std::vector<bool> started;
    std::vector<int> ends;
    QObject::connect(dev_.get(), &ScannerDevice::imageAcquired, [&] {
        // Only the first page starts another scan; without the check on started, each page would
        // start the next without end. For this to return true, the device must already accept a
        // new start while it is handing over the page.
        if (started.empty()) started.push_back(dev_->Acquire(false));
    });
    QEventLoop loop;
    // The loop ends at the second acquisitionEnded, as both scans have to report their own end. If
    // one is lost, the timer below stops the loop and the counts fail.
    QObject::connect(dev_.get(), &ScannerDevice::acquisitionEnded, [&](int status) {
        ends.push_back(status);
        if (ends.size() == 2) loop.quit();
    });
    int pages = 0;
    QObject::connect(dev_.get(), &ScannerDevice::imageAcquired, [&] { ++pages; });
    ASSERT_TRUE(dev_->Acquire(false));
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    // Exactly one nested start was made, and it was accepted.
    EXPECT_EQ(started, std::vector<bool>{true});
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(ends, (std::vector<int>{ScannerDevice::Finished, ScannerDevice::Finished}));
}

TEST_F(ScannerTest, DeviceErrorsEndTheAcquisitionWithoutAPicture)
{
    dev_->SetResolution(50, 50);
    dev_->SetFrame(0, 0, 40 * kInchPerMm, 40 * kInchPerMm);
    // End of file is normally how a page finishes, but with no line read before it there is no
    // picture, so it counts as a failure. An empty feeder and a cancel keep their own results.
    const struct {
        const char* status;
        int expected;
    } cases[] = {
        {"SANE_STATUS_IO_ERROR", ScannerDevice::Failed},
        {"SANE_STATUS_JAMMED", ScannerDevice::Failed},
        {"SANE_STATUS_EOF", ScannerDevice::Failed},  // a page without a single line
        {"SANE_STATUS_NO_DOCS", ScannerDevice::NoDocuments},
        {"SANE_STATUS_CANCELLED", ScannerDevice::Cancelled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // The chosen return value stays on the device, so each round overwrites the one before,
        // and the scan after the loop must set "Default" to get a page again.
        const Outcome out = ScanWithDialog({{"read-return-value", c.status}});
        EXPECT_EQ(out.status, c.expected);
        EXPECT_TRUE(out.pages.empty());
        EXPECT_EQ(out.endedWithPages, 0);
        EXPECT_FALSE(dev_->Busy());
    }
    // The device is usable again afterwards.
    const Outcome out = ScanWithDialog({{"read-return-value", "Default"}});
    EXPECT_EQ(out.status, ScannerDevice::Finished);
    EXPECT_EQ(out.pages.size(), 1u);
}

class SlowScannerTest : public ScannerTest {
protected:
    // Setup takes two dialogs because inactive options have no control. A small scan first turns
    // the delay and limit switches on; only then can a second dialog fill in their values. That
    // second answer is merely installed here and is applied when a test calls Acquire(true).
    void SetUp() override
    {
        ScannerTest::SetUp();
        dev_->SetPixelType(1);
        dev_->SetResolution(50, 50);
        dev_->SetFrame(0, 0, 20 * kInchPerMm, 20 * kInchPerMm);
        // The delay options appear once their switches are on.
        ScanWithDialog({{"read-delay", true}, {"read-limit", true}});
        // About twenty buffers of 200 ms each.
        dev_->SetResolution(150, 150);
        dev_->SetFrame(0, 0, 200 * kInchPerMm, 200 * kInchPerMm);
        AnswerDialogWith({{"read-delay-duration", 200000}, {"read-limit-size", 1024}});
    }
};

TEST_F(SlowScannerTest, CancelEndsARunningRead)
{
    ASSERT_TRUE(dev_->Acquire(true));
    RunEventsFor(300);
    EXPECT_TRUE(dev_->Busy());  // well inside the read
    EXPECT_EQ(dev_->Resolution(), 150);  // although the scanning device refuses to be asked
    QElapsedTimer clock;
    clock.start();
    // Cancel only asks for the end. The final signal comes through the event loop, so the test
    // still has to wait for it, and the two seconds cover both steps.
    dev_->Cancel();
    const Outcome out = WaitForEnd(*dev_);
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(out.status, ScannerDevice::Cancelled);
    EXPECT_TRUE(out.pages.empty());
    EXPECT_FALSE(dev_->Busy());
    // Cancel with nothing running changes nothing.
    dev_->Cancel();
    dev_->SetResolution(50, 50);
    // The delay is still switched on from the setup and has to be turned off here, or this scan
    // would crawl as well.
    const Outcome next = ScanWithDialog({{"read-delay", false}});
    EXPECT_EQ(next.status, ScannerDevice::Finished);
    EXPECT_EQ(next.pages.size(), 1u);
}

TEST_F(SlowScannerTest, DestroyingOrStoppingDuringAReadJoinsPromptly)
{
    ASSERT_TRUE(dev_->Acquire(true));
    RunEventsFor(100);
    QElapsedTimer clock;
    clock.start();
    // The call is static and works on readers, not on one object. Busy is false right after it
    // with no turn of the event loop in between, so the reader has ended by the time it returns.
    ScannerDevice::StopAllReaders();
    EXPECT_FALSE(dev_->Busy());
    int signals = 0;
    // Connected only after the stop, so whatever it counts was still queued from the stopped
    // reader.
    QObject::connect(dev_.get(), &ScannerDevice::acquisitionEnded, [&] { ++signals; });
    RunEventsFor(50);
    EXPECT_EQ(signals, 0);  // a stopped reader delivers nothing afterwards

    // The device can be used again after the stop. No dialog is needed, since the slow settings
    // from the first start still apply.
    ASSERT_TRUE(dev_->Acquire(false));
    RunEventsFor(100);
    // Here the device is destroyed in the middle of a read. The clock has run since before the
    // first stop, so the limit covers both stops and the short waits between them.
    dev_.reset();
    EXPECT_LT(clock.elapsed(), 2000);
}

TEST_F(ScannerTest, FeederRunReadsPagesUntilItIsEmpty)
{
    EXPECT_TRUE(dev_->HasFeeder());
    dev_->SetResolution(50, 50);
    dev_->SetPixelType(1);
    dev_->SetFrame(0, 0, 40 * kInchPerMm, 40 * kInchPerMm);
    dev_->SetFeeder(true);
    ASSERT_TRUE(dev_->Acquire(false, /*wholeFeeder=*/true));
    const Outcome out = WaitForEnd(*dev_);
    // NoDocuments is the regular end of a feeder run: the device reads until no sheet is left, and
    // the pages read before that still count.
    EXPECT_EQ(out.status, ScannerDevice::NoDocuments);
    EXPECT_EQ(out.pages.size(), 10u);  // the virtual feeder holds ten sheets
    EXPECT_EQ(out.endedWithPages, 10);
    for (const Page& p : out.pages) EXPECT_EQ(p.width, PixelsFor(40, 50));

    ASSERT_TRUE(dev_->Acquire(false, true));
    const Outcome again = WaitForEnd(*dev_);
    EXPECT_EQ(again.status, ScannerDevice::NoDocuments);  // the next run finds it refilled
    EXPECT_EQ(again.pages.size(), 10u);

    dev_->SetFeeder(false);
    // A whole-feeder run is requested with the feeder switched off. The flatbed would never run
    // empty, so the run has to end after one page, with Finished.
    ASSERT_TRUE(dev_->Acquire(false, true));
    const Outcome flatbed = WaitForEnd(*dev_);
    EXPECT_EQ(flatbed.status, ScannerDevice::Finished);
    EXPECT_EQ(flatbed.pages.size(), 1u);
}

TEST_F(ScannerTest, OutsideAFeederRunTheFeederGivesOnePage)
{
    dev_->SetResolution(50, 50);
    dev_->SetPixelType(1);
    dev_->SetFrame(0, 0, 40 * kInchPerMm, 40 * kInchPerMm);
    dev_->SetFeeder(true);
    ASSERT_TRUE(dev_->Acquire(false));
    const Outcome out = WaitForEnd(*dev_);
    EXPECT_EQ(out.status, ScannerDevice::Finished);
    EXPECT_EQ(out.pages.size(), 1u);
    // Also when the device's own dialog chose the feeder.
    dev_->SetFeeder(false);
    // The feeder is chosen here without a call to SetFeeder, so the limit of one page cannot
    // depend on that setter having been used.
    const Outcome viaDialog = ScanWithDialog({{"source", "Automatic Document Feeder"}});
    EXPECT_EQ(viaDialog.status, ScannerDevice::Finished);
    EXPECT_EQ(viaDialog.pages.size(), 1u);
}

namespace {

// Feeds bytes to the builder as a device would, in pieces of at most `piece` bytes.
bool Feed(SaneImageBuilder& b, const QByteArray& bytes, size_t piece = 7)
{
    // The builder owns the buffer: WritePointer says where to write and how much fits, and Commit
    // reports how much was written. Progress comes only from n, so the builder must offer room for
    // at least one byte each time. The default piece of 7 bytes splits lines across commits, as
    // sane_read may.
    for (qsizetype at = 0; at < bytes.size();) {
        size_t room = 0;
        unsigned char* to = b.WritePointer(&room);
        const size_t n = std::min({room, piece, size_t(bytes.size() - at)});
        std::memcpy(to, bytes.constData() + at, n);
        if (!b.Commit(n)) return false;
        at += qsizetype(n);
    }
    return true;
}

// Describes a plain 8-bit grey picture made of a single frame, with one byte for each pixel and no
// padding. A value of -1 for lines is SANE's way of saying that the height is not known in
// advance.
SANE_Parameters GreyFrame(int width, int lines)
{
    SANE_Parameters p{};
    p.format = SANE_FRAME_GRAY;
    p.last_frame = SANE_TRUE;
    p.pixels_per_line = width;
    p.bytes_per_line = width;
    p.lines = lines;
    p.depth = 8;
    return p;
}

}  // namespace

// Devices that break their own announcements.
TEST(SaneImageBuilderTest, FramesThatDifferFromTheirParameters)
{
    {
        SCOPED_TRACE("fewer lines than announced: the picture ends with the last whole line");
        SaneImageBuilder b;
        ASSERT_TRUE(b.BeginFrame(GreyFrame(3, 4)));
        // Seven bytes at three per line are two whole lines and one byte left over. That last 0x30
        // is dropped and the height becomes 2, not the announced 4.
        ASSERT_TRUE(Feed(b, QByteArray("\x10\x10\x10\x20\x20\x20\x30", 7)));
        ASSERT_TRUE(b.EndFrame());
        const QImage img = DecodeBmp(b.TakePicture());
        ASSERT_EQ(img.size(), QSize(3, 2));
        EXPECT_EQ(qGray(img.pixel(0, 0)), 0x10);  // first line on top
        EXPECT_EQ(qGray(img.pixel(2, 1)), 0x20);
    }
    {
        SCOPED_TRACE("more bytes than announced: the extra lines are dropped");
        SaneImageBuilder b;
        ASSERT_TRUE(b.BeginFrame(GreyFrame(2, 1)));
        // At two bytes per line this is 1000 lines for an announced single one. Feeding still
        // succeeds, so surplus data is swallowed and not treated as an error.
        ASSERT_TRUE(Feed(b, QByteArray(2000, '\x40')));
        ASSERT_TRUE(b.EndFrame());
        EXPECT_EQ(DecodeBmp(b.TakePicture()).size(), QSize(2, 1));
    }
    {
        SCOPED_TRACE("no whole line at all");
        SaneImageBuilder b;
        ASSERT_TRUE(b.BeginFrame(GreyFrame(4, -1)));
        // Three bytes do not fill a line of four, so there is no line to build a picture from, and
        // both EndFrame and TakePicture report that.
        ASSERT_TRUE(Feed(b, QByteArray(3, '\x40')));
        EXPECT_FALSE(b.EndFrame());
        EXPECT_TRUE(b.TakePicture().isEmpty());
    }
    // Each entry spoils a 100 by 100 frame in one respect, so the refusal has a single cause. The
    // width cases raise bytes_per_line together with the pixels, or they would be refused for
    // lines that are too short. The case with too many pixels asks for 20000 * 20000, which is 400
    // million.
    const struct {
        const char* name;
        void (*spoil)(SANE_Parameters&);
    } refused[] = {
        {"no pixels", [](SANE_Parameters& p) { p.pixels_per_line = 0; }},
        {"wider than we read back", [](SANE_Parameters& p) { p.pixels_per_line = p.bytes_per_line = kMaxBmpSide + 1; }},
        {"taller than we read back", [](SANE_Parameters& p) { p.lines = kMaxBmpSide + 1; }},
        {"too many pixels", [](SANE_Parameters& p) { p.pixels_per_line = p.bytes_per_line = 20000; p.lines = 20000; }},
        {"lines shorter than their pixels", [](SANE_Parameters& p) { p.bytes_per_line -= 1; }},
        {"four-bit samples", [](SANE_Parameters& p) { p.depth = 4; }},
        {"unknown frame format", [](SANE_Parameters& p) { p.format = SANE_Frame(7); }},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        SANE_Parameters p = GreyFrame(100, 100);
        r.spoil(p);
        // A new builder for each case keeps a refused frame from influencing the next one.
        SaneImageBuilder b;
        EXPECT_FALSE(b.BeginFrame(p));
    }
}
