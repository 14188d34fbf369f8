/*
 * Hands pictures directly to the two arrival handlers, one for the local scanner and one for
 * pictures from a remote machine, and checks where each picture goes. Global flags set before the
 * call choose the path: answering a remote request, filling the second slot, composing an ID card,
 * or drawing on the canvas. The checks then cover canvas pixels, the current picture, the flags
 * used up and the recorded dialogs. Pictures narrower than 1080 pixels bring up a hint, so tests
 * either use wider ones, silence the hint or expect it.
 */
#include "platform/colour_picker.h"
#include "platform/gbk.h"
#include "platform/ini_store.h"
#include "scan/picture_arrival.h"
#include "held_sane_read.h"
#include "scan_window_fixture.h"

#include <QPrinterInfo>
#include <QTimer>

#include <functional>
#include <vector>

namespace {

class PictureArrivalTest : public ScanWindowTest {
protected:
    // Gives the canvas known old content, so that a test can tell pixels that were drawn from
    // pixels that were left alone.
    void FillCanvas(int w, int h, QRgb colour)
    {
        canvas().resize(w, h);
        canvas().MutableImage().fill(colour);
    }
    // Drops the alpha byte, so the result compares with plain 0xRRGGBB values.
    QRgb CanvasPixel(int x, int y) { return canvas().Image().pixel(x, y) & 0xFFFFFF; }
    // Reads the settings file itself, so a test sees what was really stored.
    QString Setting(const QString& key)
    {
        return ReadIniValue(File(QStringLiteral("boot.ini")), QStringLiteral("设置"), key);
    }
    // The file is only 2 x 2, yet the drawing-mode table expects its colour at the third pixel of
    // a scan 3 wide, so the background has to cover the whole canvas whatever its own size.
    QString WriteBackground(QRgb colour)
    {
        const QString path = File(QStringLiteral("background.png"));
        Solid(2, 2, colour).save(path);
        return path;
    }
};

const QString kHint = QStringLiteral(
    "系统检测到图片分辨率偏小，如果图片过小无法正常浏览请设置扫描分辨率，建议设置 300 。点击【取消】后续将不再提示");

TEST_F(PictureArrivalTest, PlainPictureBecomesTheCanvasAndTheCurrentPicture)
{
    // 1200 pixels is wide enough to keep the small-picture hint away, which the empty message list
    // at the end relies on.
    QImage scan = Solid(1200, 3, qRgb(250, 250, 250));
    scan.setPixel(1, 1, qRgb(10, 20, 30));
    // The angle, the pending flag and the state start with leftover values, so the checks below
    // prove that the arrival reset them.
    RotationBase->angle = 45;
    PicturePending = 1;
    IdCopySecondSide = 0;
    ScannerState = QStringLiteral("3");
    OnTwainImageAcquired(Bytes(scan), 1200, 3);

    EXPECT_EQ(canvas().width(), 1200);
    EXPECT_EQ(canvas().height(), 3);
    EXPECT_EQ(CanvasPixel(1, 1), 0x0A141Eu);
    EXPECT_EQ(CanvasPixel(0, 0), 0xFAFAFAu);  // nothing snapped
    EXPECT_EQ(CurrentPicture, canvas().Snapshot());
    EXPECT_EQ(RotationBase->picture, CurrentPicture);
    EXPECT_FLOAT_EQ(RotationBase->angle, 0);
    EXPECT_EQ(PicturePending, 0);
    EXPECT_EQ(ScannerState, QStringLiteral("0"));
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(PictureArrivalTest, PicturesInAnotherLayoutBecomeTheCanvasSnapshot)
{
    // The current picture is always the canvas's own 24-bit form, whatever layout arrived.
    const QImage scan = Solid(1200, 5, qRgb(40, 50, 60));
    // The offsets are those of a bitmap file: the horizontal resolution starts at byte 38 and the
    // height at byte 22, lowest byte first.
    QByteArray otherDpi = Bytes(scan);
    otherDpi[38] = char(0xC4);  // 3780 pixels per metre
    otherDpi[39] = char(0x0E);
    // A negative height means that the rows are stored from the top down. The rows are mirrored as
    // well, so the picture itself stays the same; -5 is FB FF FF FF in the file, hence the three
    // FF bytes.
    QByteArray topDown = Bytes(scan.mirrored(false, true));
    topDown[22] = char(0xFB);  // height -5
    topDown.replace(23, 3, QByteArray(3, char(0xFF)));
    for (const QByteArray& bytes : {otherDpi, topDown}) {
        OnTwainImageAcquired(bytes, 1200, 5);
        EXPECT_EQ(canvas().Image(), scan);
        EXPECT_EQ(CurrentPicture, canvas().Snapshot());
        // Byte equality with the plain form shows that neither the other resolution nor the other
        // row order survives in the current picture.
        EXPECT_EQ(CurrentPicture, Bytes(scan));
        EXPECT_EQ(RotationBase->picture, CurrentPicture);
    }
}

TEST_F(PictureArrivalTest, ArrivalIsLoggedWhenDebuggingIsTicked)
{
    ui().调试->trigger();
    ASSERT_TRUE(ui().调试->isChecked());
    OnTwainImageAcquired(Bytes(Solid(1200, 3, qRgb(0, 0, 0))), 1200, 3);
    // Switches debugging off again before the log is read, so the option does not stay ticked.
    ui().调试->trigger();
    const QString log = FromGbk(ReadFileBytes(File(QStringLiteral("ts.log"))));
    EXPECT_TRUE(log.contains(QStringLiteral("   获取到图像 宽度【 1200 】  高度【 3 】"))) << log.toStdString();
}

// One case of the drawing-mode table: what is set before the scan arrives and what the canvas
// shows afterwards at the three pixels of a 3 x 1 scan.
struct ModeCase {
    const char* name;
    // Runs after the loop has reset the options, the flags and the canvas, so a case sets only
    // what differs from a plain arrival.
    std::function<void()> arrange;
    QRgb scan[3];
    QRgb expected[3];
};

TEST_F(PictureArrivalTest, DrawingModesInTheirPrecedence)
{
    const QRgb green = qRgb(0, 200, 0), blue = qRgb(0, 0, 255), red = qRgb(255, 0, 0);
    const QRgb nearWhite = qRgb(250, 250, 250), nearRed = qRgb(250, 5, 0), grey = qRgb(128, 128, 128);
    const QString background = WriteBackground(blue);
    // The picker's value has red in its lowest byte, the reverse of QRgb: 0x0000FF is red here,
    // while the same number as a QRgb would be blue.
    auto overlay = [](int colour) {
        MainUi().选择框4->setChecked(true);
        MainUi().颜色选择器1->SetColour(colour);
    };
    auto withBackground = [background] { MainUi().编辑框3->setText(background); };
    // The canvas starts green, so green in an expected row means that the scan let the old canvas
    // through, and blue in the background case means that the background shows. In the red
    // overlay, (250, 5, 0) is first snapped to pure red and then left out, giving green, while
    // blue is drawn. Cases that set several options at once show by their colours which one wins.
    const std::vector<ModeCase> cases = {
        {"plain", [] {}, {nearWhite, grey, red}, {nearWhite, grey, red}},
        {"overlay, red transparent and snapped", [&] { overlay(0x0000FF); },
         {nearRed, blue, red}, {green, blue, green}},
        {"overlay with black is an opaque draw", [&] { overlay(0); },
         {qRgb(5, 5, 5), nearWhite, qRgb(0, 0, 0)}, {qRgb(0, 0, 0), nearWhite, qRgb(0, 0, 0)}},
        {"background under the scan snapped to white", withBackground,
         {nearWhite, grey, qRgb(255, 255, 255)}, {blue, grey, blue}},
        {"overlay before background", [&] { overlay(0x0000FF); withBackground(); },
         {nearRed, nearWhite, grey}, {green, nearWhite, grey}},
        {"ID-card first side with white transparent, before overlay", [&] { IdCopyFirstSide = 1; overlay(0x0000FF); },
         {qRgb(255, 255, 255), nearWhite, red}, {green, nearWhite, red}},
        {"ID-card second side before overlay and background",
         [&] { IdCopySecondSide = 1; overlay(0x0000FF); withBackground(); },
         {nearWhite, nearRed, qRgb(255, 255, 255)}, {green, nearRed, green}},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the options of the case before; a tick or a background path left over would
        // change the drawing mode of the next one.
        ui().选择框4->setChecked(false);
        ui().编辑框3->clear();
        IdCopyFirstSide = IdCopySecondSide = 0;
        FillCanvas(3, 1, green);
        c.arrange();
        QImage scan(3, 1, QImage::Format_RGB32);
        for (int x = 0; x < 3; ++x) scan.setPixel(x, 0, c.scan[x]);
        OnTwainImageAcquired(Bytes(scan), 3, 1);
        for (int x = 0; x < 3; ++x) EXPECT_EQ(CanvasPixel(x, 0), c.expected[x] & 0xFFFFFF) << "pixel " << x;
        EXPECT_EQ(CurrentPicture, canvas().Snapshot());
        // The second-side flag is good for one picture and must be used up by the arrival.
        EXPECT_EQ(IdCopySecondSide, 0);
    }
}

TEST_F(PictureArrivalTest, BackgroundPicturesThatAreMissingOrPartlyTransparent)
{
    SilenceSmallPictureHint();
    const QString path = File(QStringLiteral("holes.png"));
    QImage holes(2, 1, QImage::Format_ARGB32);
    holes.setPixel(0, 0, qRgba(0, 0, 255, 255));
    holes.setPixel(1, 0, qRgba(0, 0, 0, 0));  // a hole whose stored colour is black
    ASSERT_TRUE(holes.save(path));
    const struct {
        const char* name;
        QString path;
        QRgb expected[2];
    } cases[] = {
        {"the holes show the cleared canvas", path, {qRgb(0, 0, 255), qRgb(255, 255, 255)}},
        {"a file that does not load leaves the cleared canvas", File(QStringLiteral("none.png")),
         {qRgb(255, 255, 255), qRgb(255, 255, 255)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts green although white is expected, so a white pixel proves that the canvas was
        // cleared and not just left alone.
        FillCanvas(2, 1, qRgb(0, 200, 0));
        ui().编辑框3->setText(c.path);
        // 252 is near enough to white to be snapped and become transparent, so the expected
        // colours show purely what lies under the scan.
        OnTwainImageAcquired(Bytes(Solid(2, 1, qRgb(252, 252, 252))), 2, 1);
        for (int x = 0; x < 2; ++x) EXPECT_EQ(CanvasPixel(x, 0), c.expected[x] & 0xFFFFFF) << "pixel " << x;
        EXPECT_EQ(CurrentPicture, canvas().Snapshot());
        EXPECT_TRUE(Messages().isEmpty());
    }
}

TEST_F(PictureArrivalTest, ServingARemoteRequestTouchesNothingElse)
{
    // An odd size and colour that the arriving 20 x 10 picture could not produce, so any change to
    // the canvas would be seen.
    FillCanvas(5, 5, qRgb(1, 2, 3));
    ServingRemoteScan = 1;
    // These two flags belong to the local user's own scan. They have to survive, because the
    // picture that arrives is the requester's.
    PicturePending = 1;
    CopyPrintPending = 1;
    ScannerState = QStringLiteral("2");
    const QByteArray picture = Bytes(Solid(20, 10, qRgb(9, 9, 9)));
    OnTwainImageAcquired(picture, 20, 10);

    EXPECT_EQ(RemoteScanPicture, picture);
    EXPECT_EQ(ServingRemoteScan, 0);
    // Still the requester's: the serve ends "2" once it has sent its last reply.
    EXPECT_EQ(ScannerState, QStringLiteral("2"));
    EXPECT_EQ(canvas().width(), 5);
    EXPECT_EQ(CanvasPixel(0, 0), 0x010203u);
    EXPECT_EQ(PicturePending, 1);
    EXPECT_EQ(CopyPrintPending, 1);
    EXPECT_TRUE(CurrentPicture.isEmpty());
    EXPECT_TRUE(RecordedDialogs().empty());  // no hint although the picture is narrow
}

// The second slot takes the picture before any drawing, but after the canvas has been resized and
// the hint shown. So the size changes to 20 x 10 while the old pixel remains, and the pending flag
// and the state are left as they were.
TEST_F(PictureArrivalTest, CaptureSlotTakesThePictureAfterSizingTheCanvas)
{
    FillCanvas(5, 5, qRgb(1, 2, 3));
    SecondSlotPending = 1;
    PicturePending = 1;
    ScannerState = QStringLiteral("3");
    const QByteArray picture = Bytes(Solid(20, 10, qRgb(9, 9, 9)));
    OnRemotePictureReceived(picture, 20, 10);

    EXPECT_EQ(SecondSlotPicture, picture);
    EXPECT_EQ(SecondSlotPending, 0);
    EXPECT_EQ(canvas().width(), 20);
    EXPECT_EQ(canvas().height(), 10);
    EXPECT_EQ(CanvasPixel(0, 0), 0x010203u);  // nothing drawn
    EXPECT_EQ(PicturePending, 1);
    EXPECT_EQ(ScannerState, QStringLiteral("3"));
    EXPECT_EQ(Messages(), QStringList{kHint});
}

TEST_F(PictureArrivalTest, SmallPictureHintBelow1080UntilCancelled)
{
    // 1080 is the first width without a hint and 1079 the last one with it. The height of 1 shows
    // that only the width counts.
    OnTwainImageAcquired(Bytes(Solid(1080, 1, qRgb(0, 0, 0))), 1080, 1);
    EXPECT_TRUE(Messages().isEmpty());

    OnTwainImageAcquired(Bytes(Solid(1079, 1, qRgb(0, 0, 0))), 1079, 1);
    ASSERT_EQ(Messages(), QStringList{kHint});
    EXPECT_EQ(RecordedDialogs().back().flags, 0x41);
    EXPECT_TRUE(Setting(QStringLiteral("偏小")).isEmpty());  // OK changes nothing

    // This answer stands for cancelling the box, which stores the setting that silences later
    // hints.
    SetDialogResponder([](const DialogCall&) { return DialogAnswer{1, {}, true}; });
    OnTwainImageAcquired(Bytes(Solid(1079, 1, qRgb(0, 0, 0))), 1079, 1);
    EXPECT_EQ(Setting(QStringLiteral("偏小")), QStringLiteral("1"));
    // Empties the record, so the last check sees only what the picture 100 pixels wide brings up.
    ClearRecordedDialogs();
    OnTwainImageAcquired(Bytes(Solid(100, 1, qRgb(0, 0, 0))), 100, 1);
    EXPECT_TRUE(Messages().isEmpty());
}

// The maximum is the part of the canvas that does not fit, the picture's size less the length of
// the bar. A picture 4 pixels high would give a negative value, which has to become 0.
TEST_F(PictureArrivalTest, ScrollMaximaFollowTheCanvasAndStopAtZero)
{
    QScrollBar* v = ui().纵向滚动条1;
    QScrollBar* h = ui().横向滚动条1;
    OnTwainImageAcquired(Bytes(Solid(3000, 2500, qRgb(0, 0, 0))), 3000, 2500);
    EXPECT_EQ(v->maximum(), 2500 - v->height());
    EXPECT_EQ(h->maximum(), 3000 - h->width());
    OnTwainImageAcquired(Bytes(Solid(1100, 4, qRgb(0, 0, 0))), 1100, 4);
    EXPECT_EQ(v->maximum(), 0);
    // The window may be wider or narrower than 1100 pixels, so the expected value is worked out
    // with the same floor of zero.
    EXPECT_EQ(h->maximum(), std::max(0, 1100 - h->width()));
}

TEST_F(PictureArrivalTest, IdCardCopyComposesTheSecondSideArrivingDuringTheWait)
{
    SilenceSmallPictureHint();
    // The second side's scan runs on the virtual scanner and delivers nothing of its own.
    ui().按钮1->click();
    ui().组合框1->setCurrentIndex(ui().组合框1->findText(QStringLiteral("test:0")));
    ASSERT_GE(ui().组合框1->currentIndex(), 0);
    // Holds the scanner's reads, so the second side can come only from the timer below.
    HeldSaneReads held(ui().数码设备1);
    IdCopyFirstSide = 1;
    IdCopyNoPrint = 1;
    // The canvas has the size of the scan and is white, so any colour on it afterwards comes from
    // one of the two sides.
    FillCanvas(2, 1, qRgb(255, 255, 255));
    QImage first = Solid(2, 1, qRgb(255, 255, 255));
    first.setPixel(0, 0, qRgb(200, 0, 0));
    QImage second = Solid(2, 1, qRgb(250, 250, 250));
    second.setPixel(1, 0, qRgb(0, 0, 200));
    // The scanner delivers the second side while the first side's handler waits.
    bool secondSideSeen = false;
    // The second side is posted through the event loop and not delivered inside the responder,
    // because the handler starts waiting only after the message box has been answered.
    SetDialogResponder([&](const DialogCall& call) {
        if (call.text == QStringLiteral("准备好复印第二面后请点击【确定】"))
            QTimer::singleShot(0, [&] {
                // Records that the handler had already moved on from the first side to the second
                // when the picture came; in the other order it would be taken for another first
                // side.
                secondSideSeen = IdCopySecondSide == 1 && IdCopyFirstSide == 0;
                OnTwainImageAcquired(Bytes(second), 2, 1);
            });
        return DialogAnswer{};
    });
    // Returns only after the wait, so the second arrival runs nested inside this call and the
    // composed picture can be checked straight away.
    OnTwainImageAcquired(Bytes(first), 2, 1);

    EXPECT_TRUE(secondSideSeen);
    EXPECT_EQ(CanvasPixel(0, 0), 0xC80000u);  // first side shows through near-white
    EXPECT_EQ(CanvasPixel(1, 0), 0x0000C8u);
    EXPECT_EQ(CurrentPicture, canvas().Snapshot());
    EXPECT_EQ(IdCopyFirstSide, 0);
    EXPECT_EQ(IdCopySecondSide, 0);
    EXPECT_EQ(ScannerState, QStringLiteral("0"));
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("准备好复印第二面后请点击【确定】")});
    EXPECT_EQ(RecordedDialogs().front().kind, DialogCall::BeepSound);
}

// Nothing delivers a second side here, so the handler's wait runs out. It reports the failure,
// keeps the first side on the canvas and clears its flags, so the next scan is not taken for a
// second side.
TEST_F(PictureArrivalTest, IdCardCopyWithoutSecondSideGivesUpAfterItsSteps)
{
    SilenceSmallPictureHint();
    IdCopyFirstSide = 1;
    PicturePending = 1;
    FillCanvas(2, 1, qRgb(255, 255, 255));
    OnTwainImageAcquired(Bytes(Solid(2, 1, qRgb(7, 7, 7))), 2, 1);

    EXPECT_EQ(Messages(), (QStringList{QStringLiteral("准备好复印第二面后请点击【确定】"),
                                       QStringLiteral("扫描第二面失败")}));
    EXPECT_EQ(RecordedDialogs().back().flags, 0x10);
    EXPECT_EQ(CanvasPixel(0, 0), 0x070707u);
    EXPECT_EQ(IdCopySecondSide, 0);
    EXPECT_EQ(PicturePending, 0);
}

TEST_F(PictureArrivalTest, RefusedRemotePictureLeavesCanvasAndCurrentPicture)
{
    // Puts a valid picture in place first, so the checks can tell that a refused one changes
    // neither the canvas nor the current picture.
    OnRemotePictureReceived(Bytes(Solid(1100, 2, qRgb(3, 3, 3))), 1100, 2);
    const QByteArray current = CurrentPicture;
    ASSERT_FALSE(current.isEmpty());

    QByteArray tooWide = Bytes(Solid(4, 1, qRgb(0, 0, 0)));
    const qint32 hugeWidth = 40000;
    // Byte 18 holds the width in a bitmap file. Only the header is changed, so it claims 40000
    // pixels while the data still belongs to a picture 4 wide.
    memcpy(tooWide.data() + 18, &hugeWidth, 4);
    // Three different reasons to refuse: bytes that are no picture, a header with a huge width,
    // and a good picture announced with a size that the canvas cannot take.
    const std::vector<std::pair<QByteArray, std::pair<int, int>>> refused = {
        {QByteArray("junk that is no picture"), {10, 10}},
        {tooWide, {40000, 1}},
        {Bytes(Solid(4, 1, qRgb(0, 0, 0))), {20000, 20000}},  // a size no canvas takes
    };
    for (const auto& [bytes, size] : refused) {
        ClearRecordedDialogs();
        // Set again for each case, because a refusal clears them and the next pass would otherwise
        // prove nothing.
        PicturePending = 1;
        IdCopySecondSide = 1;
        ScannerState = QStringLiteral("3");
        OnRemotePictureReceived(bytes, size.first, size.second);
        EXPECT_EQ(Messages(), QStringList{QStringLiteral("图片传送失败")});
        EXPECT_EQ(CurrentPicture, current);
        EXPECT_EQ(canvas().width(), 1100);
        // Ended without a page: an auto-save waiting for it saves nothing.
        EXPECT_EQ(PicturePending, 0);
        EXPECT_EQ(ScanEndedWithoutPage, 2);
        EXPECT_EQ(IdCopySecondSide, 0);
        EXPECT_EQ(ScannerState, QStringLiteral("0"));
    }
}

TEST_F(PictureArrivalTest, DownloadedPictureIsShownAndNeverServesARequest)
{
    const QString download = File(QStringLiteral("download.bmp"));
    ASSERT_TRUE(WriteFileBytes(download, Bytes(Solid(1100, 2, qRgb(3, 3, 3)))));
    ServingRemoteScan = 1;
    OnRemotePictureReceived(ReadFileBytes(download), 1100, 2);
    EXPECT_TRUE(RemoteScanPicture.isEmpty());
    // The flag is left for the local scanner's picture: the requester must get that one, not a
    // picture that this machine downloaded for itself.
    EXPECT_EQ(ServingRemoteScan, 1);
    EXPECT_EQ(CanvasPixel(0, 0), 0x030303u);
}

TEST_F(PictureArrivalTest, RemoteIdCardCopyWhoseSecondSideCannotComeShowsTheFirstSideAlone)
{
    SilenceSmallPictureHint();
    // The entry stands for a shared device, so the second side is requested over the network
    // instead of from a local scanner.
    ui().组合框1->addItem(QStringLiteral("共享\x05设备"), 100);
    IdCopyFirstSide = 1;
    // What an earlier download left is no second side.
    QImage old = Solid(2, 1, qRgb(252, 252, 252));
    // If the old download were taken as the second side, its blue pixel would show at position 1;
    // the check below expects the first side's red there.
    old.setPixel(1, 0, qRgb(0, 0, 200));
    ASSERT_TRUE(WriteFileBytes(File(QStringLiteral("download.bmp")), Bytes(old)));
    FillCanvas(2, 1, qRgb(255, 255, 255));
    OnRemotePictureReceived(Bytes(Solid(2, 1, qRgb(200, 0, 0))), 2, 1);

    EXPECT_EQ(CanvasPixel(0, 0), 0xC80000u);
    EXPECT_EQ(CanvasPixel(1, 0), 0xC80000u);
    EXPECT_EQ(CurrentPicture, canvas().Snapshot());
    // No sharer is listed, so the second request fails at once, with its own message only.
    EXPECT_EQ(Messages(), (QStringList{QStringLiteral("准备好复印第二面后请点击【确定】"),
                                       QStringLiteral("共享扫描仪溢出,错误代码：0x0101  0")}));
    EXPECT_EQ(IdCopySecondSide, 0);
}

TEST_F(PictureArrivalTest, CopyPrintWithoutPrinterFailsOnceAndClearsTheRequest)
{
    // With a printer installed the copy could really print, so the failure path can be tested only
    // where there is none.
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "a real printer is installed";
    CopyPrintPending = 1;
    OnTwainImageAcquired(Bytes(Solid(1200, 2, qRgb(3, 3, 3))), 1200, 2);
    // The request is dropped even though printing failed, so the next picture does not try to
    // print again.
    EXPECT_EQ(CopyPrintPending, 0);
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("打印失败")});
    EXPECT_EQ(RecordedDialogs().back().flags, 0x10);
    EXPECT_EQ(ScannerState, QStringLiteral("0"));
}

}  // namespace
