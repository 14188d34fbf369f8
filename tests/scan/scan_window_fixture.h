#pragma once
// A shown main window over fresh globals, for the scan handlers.
#include "app/globals.h"
#include "platform/bmp_codec.h"
#include "platform/canvas.h"
#include "ui/main_window_fixture.h"

#include <QApplication>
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

    static MainControls& ui() { return MainUi(); }
    static Canvas& canvas() { return *MainUi().画板1; }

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
