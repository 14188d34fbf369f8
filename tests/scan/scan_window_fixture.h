#pragma once
// A shown main window over fresh globals, for the scan handlers.
#include "app/globals.h"
#include "platform/bmp_codec.h"
#include "platform/canvas.h"
#include "platform/ini_store.h"
#include "platform/scanner.h"
#include "platform/wait.h"
#include "ui/main_window_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>

#include <functional>

class ScanWindowTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ServingRemoteScan = SecondSlotPending = IdCopyFirstSide = IdCopySecondSide = 0;
        CopyModeBase = CopyPrintPending = IdCopyNoPrint = PicturePending = QuietSave = 0;
        CurrentPicture.clear();
        ColourTolerance = 20;  // start-up loads 0 from the boot.ini without the key
        window_->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        ScannerDevice::SetOptionsDialogResponderForTests(nullptr);
        SetWaitStepScale(0.001);
        MainWindowTest::TearDown();
    }

    static MainControls& ui() { return MainUi(); }
    static Canvas& canvas() { return *MainUi().画板1; }

    // Tiny test scans are narrow: keep the small-picture hint out of the way.
    void SilenceSmallPictureHint()
    {
        WriteIniValue(File(QStringLiteral("boot.ini")), QStringLiteral("设置"), QStringLiteral("偏小"),
                      QStringLiteral("1"));
    }
    // Refreshes the device list and picks the virtual scanner.
    static void PickTestScanner()
    {
        ui().按钮1->click();
        const int i = ui().组合框1->findText(QStringLiteral("test:0"));
        ASSERT_GE(i, 0) << "the SANE test backend is missing";
        ui().组合框1->setCurrentIndex(i);
    }
    // The device's own dialog shown and answered OK with this test picture.
    static void AnswerOptionsDialogWith(const QString& testPicture)
    {
        ui().提示界面->setChecked(true);
        ScannerDevice::SetOptionsDialogResponderForTests([testPicture](QDialog& dialog) {
            auto* box = dialog.findChild<QComboBox*>(QStringLiteral("test-picture"));
            EXPECT_NE(box, nullptr);
            if (box) box->setCurrentText(testPicture);
            return true;
        });
    }

    // Messages shown so far, in order.
    static QStringList Messages()
    {
        QStringList texts;
        for (const DialogCall& c : RecordedDialogs())
            if (c.kind == DialogCall::Message) texts << c.text;
        return texts;
    }

    // Runs events in real time until pred holds or the time is up.
    static bool RunUntil(const std::function<bool()>& pred, int timeoutMs = 20000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!pred()) {
            if (clock.elapsed() > timeoutMs) return false;
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        }
        return true;
    }
};

// A w x h picture of one colour (QRgb), with an optional different top-left pixel.
inline QImage Solid(int w, int h, QRgb colour)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}
inline QByteArray Bytes(const QImage& img) { return EncodeBmp24(img); }
inline QRgb PixelOf(const QByteArray& picture, int x, int y) { return DecodeBmp(picture).pixel(x, y) & 0xFFFFFF; }
