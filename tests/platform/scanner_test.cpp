// The scanner adapter against SANE's virtual `test` device.
#include "platform/bmp_codec.h"
#include "platform/scanner.h"
#include "test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QEventLoop>
#include <QSpinBox>
#include <QTimer>

#include <map>
#include <memory>

namespace {

constexpr double kInchPerMm = 0.0393701;

// The virtual device lives in the project's SANE folder.
void UseProjectSaneConfig()
{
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
};

// Runs the event loop until acquisitionEnded or the time is up.
Outcome WaitForEnd(ScannerDevice& dev, int timeoutMs = 20000)
{
    Outcome out;
    QEventLoop loop;
    auto c1 = QObject::connect(&dev, &ScannerDevice::imageAcquired, [&](const QByteArray& b, int w, int h) {
        out.pages.push_back({b, w, h});
    });
    auto c2 = QObject::connect(&dev, &ScannerDevice::acquisitionEnded, [&](int status) {
        out.status = status;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    return out;
}

// Sets device options the way a user would: through the options dialog, answered OK.
using OptionValues = std::map<QString, QVariant>;
void AnswerDialogWith(const OptionValues& values, bool ok = true)
{
    ScannerDevice::SetOptionsDialogResponderForTests([values, ok](QDialog& dialog) {
        for (const auto& [name, value] : values) {
            QWidget* w = dialog.findChild<QWidget*>(name);
            EXPECT_NE(w, nullptr) << name.toStdString();
            if (auto* box = qobject_cast<QComboBox*>(w)) box->setCurrentText(value.toString());
            if (auto* box = qobject_cast<QCheckBox*>(w)) box->setChecked(value.toBool());
            if (auto* box = qobject_cast<QSpinBox*>(w)) box->setValue(value.toInt());
            if (auto* box = qobject_cast<QDoubleSpinBox*>(w)) box->setValue(value.toDouble());
        }
        return ok;
    });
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
        ASSERT_TRUE(dev_->SelectSource(IndexOf("test:0")));
    }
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
        dev_->SetResolution(dpi, dpi);
        dev_->SetFrame(0, 0, widthMm * kInchPerMm, heightMm * kInchPerMm);
        dev_->SetPixelType(pixelType);
        EXPECT_TRUE(dev_->Acquire(false));
        return WaitForEnd(*dev_);
    }
    Outcome ScanWithDialog(const OptionValues& values)
    {
        AnswerDialogWith(values);
        EXPECT_TRUE(dev_->Acquire(true));
        return WaitForEnd(*dev_);
    }

    std::unique_ptr<ScannerDevice> dev_;
};

// Every pixel of the picture bytes, checked against pred.
template <typename Pred>
bool AllPixels(const QByteArray& bytes, Pred pred)
{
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
        const Page& p = out.pages[0];
        EXPECT_EQ(p.width, PixelsFor(c.expectW, 50));
        EXPECT_EQ(p.height, PixelsFor(c.expectH, 50));
        BmpInfo info;
        ASSERT_TRUE(ReadBmpInfo(p.bytes, &info));
        EXPECT_EQ(info.bitsPerPixel, 24);
        EXPECT_EQ(info.width, p.width);
        EXPECT_EQ(info.height, p.height);
        // The device's default picture is solid black in every mode (line-art bits included).
        EXPECT_TRUE(AllPixels(p.bytes, [](QRgb c) { return (c & 0xFFFFFFu) == 0; }));
        EXPECT_FALSE(dev_->Busy());
    }
}
