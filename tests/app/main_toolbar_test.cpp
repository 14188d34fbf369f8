/*
 * Presses the buttons of the main toolbar and checks what each leaves behind: recorded dialogs,
 * opened addresses, pending flags, saved files and log lines. The fixture collects URLs in a list,
 * freezes the clock that names saved files and answers dialogs through a responder, so nobody has
 * to sit at the screen. The pending flags are globals shared with the program, so a value left by
 * one test would steer the next. A device is either a bare list entry with nothing behind it or
 * the SANE test backend, where a scan really starts. HeldSaneReads then keeps such a scan in
 * flight or makes it fail.
 */
#include "app/main_toolbar.h"

#include "app/globals.h"
#include "picture/saving.h"
#include "platform/bmp_codec.h"
#include "platform/gbk.h"
#include "platform/ini_store.h"
#include "platform/shell.h"
#include "held_sane_read.h"
#include "ui/main_window_fixture.h"

#include <QDialog>
#include <QDir>
#include <QRegularExpression>
#include <QTimer>

#include <functional>

namespace {

// Month, day, hour, minute and second have one digit each, so the expected name 20260304050607
// also proves that they are padded to two digits.
const QDateTime kNow(QDate(2026, 3, 4), QTime(5, 6, 7));
const QString kContinueQuestion = QStringLiteral("是否继续扫描");

class MainToolbarTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Returning true reports the address as opened, so the code under test follows its success
        // path while nothing leaves the process.
        SetUrlOpenerForTests([this](const QUrl& url) { opened_.append(url); return true; });
        SetSaveClockForTests([] { return kNow; });
        folder_ = File(QStringLiteral("扫描图片"));
        // The folder has to exist: position 7 opens it only if it is a directory, and the
        // auto-save tests write their pictures there.
        QDir().mkpath(folder_);
        MainControls& ui = MainUi();
        ui.编辑框2->setText(folder_);
        // The formats are added only when the window has not filled the list itself. Index 0 is
        // JPG, which the file names expected below rely on.
        if (ui.组合框3->count() == 0) ui.组合框3->addItems({"JPG", "BMP", "PNG"});
        ui.组合框3->setCurrentIndex(0);
        PicturePending = 0;
        QuietSave = 0;
        CopyPrintPending = 0;
        IdCopyFirstSide = 0;
        // The continuous ID-card scan asks before every pass: no pass unless a test wants one.
        SetDialogResponder([](const DialogCall& call) {
            return DialogAnswer{call.text == kContinueQuestion ? 1 : 0};
        });
    }
    void TearDown() override
    {
        // The opener captures this fixture, so it has to be taken out before the fixture is
        // destroyed.
        SetSaveClockForTests(nullptr);
        SetUrlOpenerForTests(nullptr);
        CopyPrintPending = 0;
        IdCopyFirstSide = 0;
        PicturePending = 0;
        MainWindowTest::TearDown();
    }
    // Presses a button of 工具条1 as the user does; separators can only be reported.
    void Press(int position)
    {
        // value() gives null for a position that has no button, and that case goes straight to the
        // handler too.
        QAction* button = MainUi().工具条1按钮.value(position);
        if (button && !button->isSeparator())
            button->trigger();
        else
            OnMainToolbarButtonClick(position);
    }
    // Expects an empty device list, because it selects index 0 after appending. The entry's data
    // is 0, as for a local scanner; the shared scanner in ScanModesWithADevice carries 100.
    void ChooseDevice()
    {
        MainUi().组合框1->addItem(QStringLiteral("test:0"), 0);
        MainUi().组合框1->setCurrentIndex(0);
    }
    // Refreshes the device list and picks the virtual scanner at a low resolution.
    void ChooseTestScanner()
    {
        MainControls& ui = MainUi();
        ui.按钮1->click();
        const int device = ui.组合框1->findText(QStringLiteral("test:0"));
        // A failed ASSERT leaves only this helper, so the calling test would still run on, without
        // a scanner selected.
        ASSERT_GE(device, 0) << "the SANE test backend is missing";
        ui.组合框1->setCurrentIndex(device);
        ui.编辑框1->setText(QStringLiteral("25"));
        // Entry 2 of the paper list is the one whose width and height can be typed. The small 40
        // by 30 page keeps a real scan short.
        ui.组合框4->setCurrentIndex(2);
        ui.编辑框4->setText(QStringLiteral("40"));
        ui.编辑框5->setText(QStringLiteral("30"));
    }
    // Each key gets its own host, so a position that reads the wrong key is noticed. The chat
    // address is plain http, which has to open just as https does.
    void SetPages()
    {
        const QString ini = File("boot.ini");
        WriteIniValue(ini, "设置", "商城网址", "https://shop.example.com/");
        WriteIniValue(ini, "设置", "帮助网址", "https://help.example.com/");
        WriteIniValue(ini, "设置", "客服网址", "http://chat.example.com/");
        WriteIniValue(ini, "设置", "识字网址", "https://ocr.example.com/");
    }
    // Flattens each recorded dialog to one string, its text followed by the flags in hex: flags
    // 0x10 end in " /10". A beep has no text and becomes "beep". Whole sequences can then be
    // compared in order.
    QStringList Dialogs() const
    {
        QStringList out;
        for (const DialogCall& c : RecordedDialogs())
            out.append(c.kind == DialogCall::BeepSound ? QStringLiteral("beep")
                                                       : c.text + QStringLiteral(" /") + QString::number(c.flags, 16));
        return out;
    }

    QList<QUrl> opened_;
    QString folder_;
};

// The suffix is the flags value as Dialogs() prints it: 10 is the error icon and 40 the
// information icon of a message box.
const QString kNoDevice = QStringLiteral("请先 【刷新】 设备，并选择设备 /10");
const QString kNoAddress = QStringLiteral("未设置网址 /40");
// No maker host is set: the module information page cannot be had.
const QString kNoModuleInfo = QStringLiteral("网络异常,无法获取模块信息 /40");

}  // namespace

// Goes through the positions with no scanner chosen. The scan buttons must refuse and leave no
// flag set, since a flag without a scan behind it would misdirect the next picture.
TEST_F(MainToolbarTest, WithoutDeviceOnlyTheDirectButtonsWork)
{
    const SplitWindowCloser closer;  // 分割保存 opens the split window
    SetPages();
    // Positions 0, 1, 2, 4 and 5 need a scanner and share one refusal. Positions 3, 6, 9, 11 and
    // 15 show no dialog and open no address.
    struct Case {
        int position;
        QStringList dialogs;
        const char* url;  // nullptr: nothing opened
    } cases[] = {
        {0, {kNoDevice}, nullptr},  {1, {kNoDevice}, nullptr}, {2, {kNoDevice}, nullptr},
        {3, {}, nullptr},           {4, {kNoDevice}, nullptr}, {5, {kNoDevice}, nullptr},
        {6, {}, nullptr},           {8, {kNoModuleInfo}, nullptr}, {9, {}, nullptr},
        {10, {}, "https://shop.example.com/"},                 {11, {}, nullptr},
        {12, {}, "https://help.example.com/"},                 {13, {}, "http://chat.example.com/"},
        {14, {}, "https://ocr.example.com/"},                  {15, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        ClearRecordedDialogs();
        opened_.clear();
        Press(c.position);
        EXPECT_EQ(Dialogs(), c.dialogs);
        EXPECT_EQ(opened_, c.url ? QList<QUrl>{QUrl(QString::fromLatin1(c.url))} : QList<QUrl>{});
        EXPECT_EQ(PicturePending + CopyPrintPending + IdCopyFirstSide, 0);
    }
    // Position 7 stays out of the table because its address is built at run time from the
    // temporary save folder.
    Press(7);
    EXPECT_EQ(opened_, QList<QUrl>{QUrl::fromLocalFile(folder_)});
}

TEST_F(MainToolbarTest, PagesWithoutAddressSayNoAddressAndOnlyWebAddressesOpen)
{
    for (int position : {10, 12, 13, 14}) {
        ClearRecordedDialogs();
        Press(position);
        EXPECT_EQ(Dialogs(), QStringList{kNoAddress}) << position;
    }
    ClearRecordedDialogs();
    // An address with another scheme counts as set, so the "no address" message stays away, but it
    // is not opened either. The press simply has no effect.
    WriteIniValue(File("boot.ini"), "设置", "商城网址", "file:///etc/passwd");
    Press(10);
    WriteIniValue(File("boot.ini"), "设置", "帮助网址", "javascript:alert(1)");
    Press(12);
    EXPECT_TRUE(opened_.isEmpty());
    EXPECT_TRUE(Dialogs().isEmpty());
}

TEST_F(MainToolbarTest, SaveFolderMustBeADirectory)
{
    ASSERT_TRUE(WriteFileBytes(File("plain"), "x"));
    // A plain file, a path that does not exist and an empty field are all passed over without a
    // message.
    for (const QString& folder : {File("plain"), File("missing"), QString()}) {
        MainUi().编辑框2->setText(folder);
        Press(7);
    }
    EXPECT_TRUE(opened_.isEmpty());
    EXPECT_TRUE(Dialogs().isEmpty());
}

// Runs the scan positions one after another in a single window. The flags one press leaves behind
// are deliberately the stale state that the next has to deal with.
TEST_F(MainToolbarTest, ScanModesWithADevice)
{
    ChooseDevice();  // no source behind it: the scans start nothing

    IdCopyFirstSide = 1;  // a stale first side from a copy that never arrived
    Press(1);
    EXPECT_EQ(Dialogs(), QStringList{"beep"});
    // The flag stays at 1 because no picture ever arrives to use it up.
    EXPECT_EQ(CopyPrintPending, 1);
    EXPECT_EQ(IdCopyFirstSide, 0);

    ClearRecordedDialogs();
    CopyPrintPending = 0;
    // Red makes the clearing visible: the canvas has to be white after the press.
    MainUi().画板1->MutableImage().fill(Qt::red);
    Press(2);
    EXPECT_EQ(Dialogs(), QStringList{"beep"});
    EXPECT_EQ(IdCopyFirstSide, 1);
    EXPECT_EQ(CopyPrintPending, 0);
    EXPECT_EQ(MainUi().画板1->Image().pixel(0, 0), qRgb(255, 255, 255)) << "the ID-card copy clears the canvas";

    // A normal scan without auto-save: no beep, no save, and the stale first side is gone.
    ClearRecordedDialogs();
    // IdCopyFirstSide is still 1 from the ID-card copy above, which makes it the stale flag here.
    Press(0);
    EXPECT_TRUE(Dialogs().isEmpty());
    EXPECT_EQ(IdCopyFirstSide, 0);
    EXPECT_EQ(PicturePending, 0);
    EXPECT_TRUE(QDir(folder_).entryList(QDir::Files).isEmpty());

    // The feeder start finds no scanner to start; the continuous scan is answered Cancel.
    ClearRecordedDialogs();
    Press(4);
    EXPECT_EQ(Dialogs(), QStringList{"beep"});
    ClearRecordedDialogs();
    Press(5);
    // The flags 0x41 are the information icon plus the OK and Cancel buttons. Cancel ends the mode
    // before its first pass.
    EXPECT_EQ(Dialogs(), (QStringList{"beep", "是否继续扫描 /41"}));
    EXPECT_EQ(QuietSave + IdCopyNoPrint, 0);

    // A shared scanner cannot drive either mode.
    MainUi().组合框1->addItem(QStringLiteral("机器") + QChar(5) + QStringLiteral("扫描仪"), 100);
    // The shared entry joins a machine name and a scanner name with character 5 and has 100 as its
    // data.
    MainUi().组合框1->setCurrentIndex(MainUi().组合框1->count() - 1);
    for (int position : {4, 5}) {
        ClearRecordedDialogs();
        Press(position);
        // The beep sounds before this refusal, whereas with no device chosen the refusal comes
        // without one.
        EXPECT_EQ(Dialogs(), (QStringList{"beep", "请选择本机扫描设备 /10"})) << position;
    }
}

// Fakes the arrival of a picture to pin down the order of an auto-saved scan: set PicturePending,
// start, wait until the flag drops, then save the canvas.
TEST_F(MainToolbarTest, NormalScanWithAutoSaveMarksThePictureThenSavesWhatArrives)
{
    ChooseTestScanner();
    // Holds back the scanner's own reads, so the only picture to arrive is the one the timer below
    // supplies.
    HeldSaneReads held(MainUi().数码设备1);
    MainUi().普通扫描自动保存->trigger();
    ASSERT_TRUE(MainUi().普通扫描自动保存->isChecked());
    // A leftover quiet flag must not silence this save: the button has to reset it, and the
    // success message is expected below.
    QuietSave = 1;
    // The arrival comes as an event while the save waits; the flag must already be set then.
    int pendingAtArrival = -1;
    // A start value of -1 tells a timer that never ran from a flag that was already 0. The
    // callback plays the scanner: it paints the canvas first and drops PicturePending last,
    // because that drop is what lets the save go on.
    QTimer::singleShot(0, [&] {
        pendingAtArrival = PicturePending;
        MainUi().画板1->MutableImage().fill(Qt::blue);
        PicturePending = 0;
    });
    Press(0);
    EXPECT_EQ(pendingAtArrival, 1);
    EXPECT_EQ(QuietSave, 0);
    const QString saved = folder_ + "/20260304050607.jpg";
    EXPECT_TRUE(QFileInfo(saved).isFile());
    EXPECT_EQ(Dialogs(), QStringList{"文件保存成功,文件名为 20260304050607.jpg /0"});
    ASSERT_EQ(MainUi().超级列表框1->topLevelItemCount(), 1);
    // The list keeps the full path in column 1, while the message names only the file.
    EXPECT_EQ(MainUi().超级列表框1->topLevelItem(0)->text(1), saved);
    const QImage picture = QImage(saved);
    ASSERT_FALSE(picture.isNull());
    // JPG is lossy, so pure blue is checked with some slack instead of by equality.
    EXPECT_LT(qRed(picture.pixel(5, 5)), 20);
    EXPECT_GT(qBlue(picture.pixel(5, 5)), 230);
}

TEST_F(MainToolbarTest, NormalScanWithAutoSaveGivesUpAtOnceWhenTheScanCannotStart)
{
    ChooseDevice();  // listed, but not installed: the scanner refuses to start
    MainUi().普通扫描自动保存->trigger();
    int steps = 0;
    // Counts the steps of the save's wait. Zero means that it gave up before waiting at all.
    SetWaitStepHookForTests([&] { ++steps; });
    Press(0);
    SetWaitStepHookForTests(nullptr);
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(Dialogs(), QStringList{"未收到扫描仪响应，保存文件失败 /10"});
    EXPECT_EQ(PicturePending, 0);
    // A refused start has to put the scanner back to its idle state, or later presses could be
    // taken for a scan under way.
    EXPECT_EQ(ScannerState, QStringLiteral("0"));
    EXPECT_TRUE(QDir(folder_).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(MainUi().超级列表框1->topLevelItemCount(), 0);
}

TEST_F(MainToolbarTest, NormalScanWithAutoSaveThroughTheVirtualScanner)
{
    // Goes back to the real clock, so the file name can be checked only by its pattern of 14
    // digits.
    SetSaveClockForTests(nullptr);
    MainControls& ui = MainUi();
    ui.按钮1->click();
    const int device = ui.组合框1->findText(QStringLiteral("test:0"));
    ASSERT_GE(device, 0) << "the SANE test backend is missing";
    ui.组合框1->setCurrentIndex(device);
    ui.编辑框1->setText(QStringLiteral("50"));
    // Finds the mode by its data value, which does not depend on its place in the list.
    ui.组合框2->setCurrentIndex(ui.组合框2->findData(2));
    ui.组合框4->setCurrentIndex(0);
    ui.普通扫描自动保存->trigger();
    // The scanner reads on its own thread in real time: give the save's 100 steps 5 s in all.
    const double scale = WaitStepScale();
    // 5 s over 100 steps gives the reader thread about 50 ms a step. The scale is global and is
    // put back right after the press, before an ASSERT can leave the test.
    SetWaitStepScale(0.05);
    ui.工具条1按钮[0]->trigger();
    SetWaitStepScale(scale);

    const QStringList saved = QDir(folder_).entryList({"*.jpg"}, QDir::Files);
    // The dialogs go into the failure text, since they tell why no file was written.
    ASSERT_EQ(saved.size(), 1) << Dialogs().join(" | ").toStdString();
    EXPECT_TRUE(QRegularExpression("^\\d{14}\\.jpg$").match(saved[0]).hasMatch()) << saved[0].toStdString();
    const QString path = folder_ + '/' + saved[0];
    ASSERT_EQ(ui.超级列表框1->topLevelItemCount(), 1);
    EXPECT_EQ(ui.超级列表框1->topLevelItem(0)->text(0), "1");
    EXPECT_EQ(ui.超级列表框1->topLevelItem(0)->text(1), path);
    const QImage picture(path);
    ASSERT_FALSE(picture.isNull());
    // The saved picture must have the pixel size of the scanned one, so saving does not scale it.
    // Pixels are not compared because JPG changes them.
    EXPECT_EQ(picture.size(), DecodeBmp(CurrentPicture).size());
    EXPECT_EQ(Dialogs().last(), QStringLiteral("文件保存成功,文件名为 ") + saved[0] + QStringLiteral(" /0"));
    EXPECT_EQ(PicturePending, 0);
    EXPECT_EQ(QuietSave, 0);
}

TEST_F(MainToolbarTest, DebugLogGetsOneLinePerScanModePressWithADevice)
{
    const SplitWindowCloser closer;  // 分割保存 opens the split window
    MainUi().调试->trigger();
    ASSERT_TRUE(MainUi().调试->isChecked());
    // The same sixteen presses are made twice. Anything this first round logged would show up as
    // extra lines in the comparison below.
    for (int position = 0; position <= 15; ++position) Press(position);  // no device: nothing logged
    ChooseDevice();
    for (int position = 0; position <= 15; ++position) Press(position);
    QStringList events;
    // The log is GBK text with CRLF line ends. The first 19 characters of each line are cut off,
    // so only the event text is compared.
    for (const QString& line : FromGbk(ReadFileBytes(File("ts.log"))).split("\r\n", Qt::SkipEmptyParts))
        events.append(line.mid(19));
    // Only the five scan positions are logged, in the order they were pressed.
    EXPECT_EQ(events, QStringList({"   操作按键 【 0 】", "   操作按键 【 1 】", "   操作按键 【 2 】",
                                   "   操作按键 【 4 】", "   操作按键 【 5 】"}));
}

TEST_F(MainToolbarTest, EveryScanPositionClearsTheFlagsOfACopyThatNeverArrived)
{
    ChooseDevice();  // no source behind it: the scans start nothing
    struct Case {
        int position;
        int copyPrint, firstSide;  // afterwards: only the position's own flag
    } cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {4, 0, 0}, {5, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        // Both flags are set again before each press, so every row starts from the same leftovers
        // whatever the row before it did.
        CopyPrintPending = 1;
        IdCopyFirstSide = 1;
        Press(c.position);
        EXPECT_EQ(CopyPrintPending, c.copyPrint);
        EXPECT_EQ(IdCopyFirstSide, c.firstSide);
    }
}

// Each case brings about one of the conditions that mean "busy", and the presses must then change
// nothing: no beep, flag, canvas or log line.
TEST_F(MainToolbarTest, ScanPositionsAreIgnoredQuietlyWhileAScanIsUnderWay)
{
    ChooseTestScanner();
    MainUi().调试->trigger();
    HeldSaneReads held(MainUi().数码设备1);
    const struct {
        const char* name;
        std::function<void()> begin, end;
    } cases[] = {
        {"a picture is pending", [] { PicturePending = 1; }, [] { PicturePending = 0; }},
        {"a second side is awaited", [] { IdCopySecondSide = 1; }, [] { IdCopySecondSide = 0; }},
        {"the scanner is reading",
         [] {
             // This case has to stay last. The held reads keep the scan running and its end step
             // does nothing, so it would hide the effect of any case after it.
             OnMainToolbarButtonClick(0);
             ASSERT_TRUE(MainUi().数码设备1->Busy());
         },
         [] {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.begin();
        // Measured after begin(), because starting the scan in the third case writes a log line of
        // its own.
        const qint64 logged = QFileInfo(File("ts.log")).size();
        ClearRecordedDialogs();
        for (int position : {0, 1, 2}) {
            // These values are chosen so that a press that acted would show: position 0 clears the
            // copy flag, and position 2 also sets the first side and turns the red canvas white.
            CopyPrintPending = 1;
            IdCopyFirstSide = 0;
            MainUi().画板1->MutableImage().fill(Qt::red);
            Press(position);
            EXPECT_TRUE(Dialogs().isEmpty()) << position;
            EXPECT_EQ(CopyPrintPending, 1) << position;
            EXPECT_EQ(IdCopyFirstSide, 0) << position;
            EXPECT_EQ(MainUi().画板1->Image().pixel(0, 0), qRgb(255, 0, 0)) << position;
        }
        EXPECT_EQ(QFileInfo(File("ts.log")).size(), logged) << "nothing logged";
        c.end();
    }
    CopyPrintPending = 0;
}

TEST_F(MainToolbarTest, AutoSaveReportsAtOnceWhenTheScanEndsWithoutAPage)
{
    ChooseTestScanner();
    MainUi().普通扫描自动保存->trigger();
    // The scanner reads on its own thread in real time: give the save's 100 steps 5 s in all.
    const double scale = WaitStepScale();
    SetWaitStepScale(0.05);
    // A device error, an empty feeder and a cancel reported by the backend must all end in the
    // same message.
    for (SANE_Status status : {SANE_STATUS_IO_ERROR, SANE_STATUS_NO_DOCS, SANE_STATUS_CANCELLED}) {
        SCOPED_TRACE(sane_strstatus(status));
        // With held off, the reads are not kept waiting but end with the given status.
        HeldSaneReads failing(MainUi().数码设备1, status, /*held=*/false);
        ClearRecordedDialogs();
        int steps = 0;
        SetWaitStepHookForTests([&] { ++steps; });
        Press(0);
        SetWaitStepHookForTests(nullptr);
        // The scan did start, so some steps may pass, but the save must notice its end before all
        // 100 are used up.
        EXPECT_LT(steps, 100);
        EXPECT_EQ(Dialogs(), QStringList{"未收到扫描仪响应，保存文件失败 /10"});
        EXPECT_EQ(ScannerState, QStringLiteral("0"));
        EXPECT_EQ(PicturePending, 0);
    }
    SetWaitStepScale(scale);
    EXPECT_TRUE(QDir(folder_).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(MainUi().超级列表框1->topLevelItemCount(), 0);
}

// Unlike a failed scan, one the user called off in the device dialog brings no error message.
TEST_F(MainToolbarTest, AutoSaveEndsSilentlyWhenTheUserCancelsTheDeviceDialog)
{
    ChooseTestScanner();
    MainUi().普通扫描自动保存->trigger();
    // This option makes a scan show the device dialog first, which the responder below answers.
    MainUi().提示界面->setChecked(true);
    const struct {
        const char* name;
        std::function<bool(QDialog&)> answer;
    } cases[] = {
        {"dialog cancelled", [](QDialog&) { return false; }},
        {"cancel while the dialog is open",
         [](QDialog&) {
             // The dialog is accepted, but the device was cancelled while it was open. The cancel
             // has to win, so no scan may start.
             MainUi().数码设备1->Cancel();
             return true;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScannerDevice::SetOptionsDialogResponderForTests(c.answer);
        ClearRecordedDialogs();
        int steps = 0;
        SetWaitStepHookForTests([&] { ++steps; });
        Press(0);
        SetWaitStepHookForTests(nullptr);
        EXPECT_EQ(steps, 0);
        EXPECT_TRUE(Dialogs().isEmpty());
        EXPECT_EQ(ScannerState, QStringLiteral("0"));
        EXPECT_EQ(PicturePending, 0);
        EXPECT_FALSE(MainUi().数码设备1->Busy());
    }
    ScannerDevice::SetOptionsDialogResponderForTests(nullptr);
    EXPECT_TRUE(QDir(folder_).entryList(QDir::Files).isEmpty());
}
