/*
 * Exercises saving a picture at two levels, with real folders on disk and a clock that the tests
 * set. The lower tests call SavePictureToFolder directly and check its result code, the file name
 * made from the clock, the intermediate photo.tem and the converted file. The window tests run
 * SaveCurrentImage, SaveScannedPicture and SavePictureBytes through the controls and globals, then
 * compare list rows, messages, log lines and QuietSave. Names are only as fine as one second, so
 * under a stopped clock a second save in the same format collides with the first unless the file
 * is removed.
 */
#include "picture/saving.h"

#include "app/globals.h"
#include "platform/bmp_codec.h"
#include "platform/gbk.h"
#include "platform/image_converter.h"
#include "platform/ini_store.h"
#include "platform/shell.h"
#include "test_support.h"
#include "ui/main_window_fixture.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

namespace {

QByteArray SmallPicture(QRgb colour = qRgb(200, 100, 50))
{
    // Nine pixels of three bytes make a 27-byte row, which BMP pads to 28, so the byte comparisons
    // cover row padding too.
    QImage img(9, 7, QImage::Format_RGB32);
    img.fill(colour);
    return EncodeBmp24(img);
}

// The time is 08:05:03, whatever the name says. Month, day, hour, minute and second are all below
// ten, which gives the name 20260109080503 expected throughout.
const QDateTime kNoon(QDate(2026, 1, 9), QTime(8, 5, 3));

// A save folder and a clock under the test's control.
class SaveCoreTest : public ProgramDirTest {
protected:
    void SetUp() override
    {
        ProgramDirTest::SetUp();
        folder_ = File(QStringLiteral("保存"));
        QDir().mkpath(folder_);
        // The lambda reads clock_ at each call, so a test can assign a new clock_ after SetUp and
        // it takes effect at once.
        SetSaveClockForTests([this] { return clock_(); });
    }
    void TearDown() override
    {
        // The installed clock captures this, so it has to go before the fixture is destroyed.
        SetSaveClockForTests(nullptr);
        ProgramDirTest::TearDown();
    }
    // Hidden files count too, so a leftover of a failed save would show up even if it were hidden.
    QStringList Saved() const { return QDir(folder_).entryList(QDir::Files | QDir::Hidden); }

    QString folder_;
    std::function<QDateTime()> clock_ = [] { return kNoon; };
};

}  // namespace

// The first four names have 14 digits. Year 987 gives only 13, "987" followed by "0607010203",
// because the year is written without a leading zero.
TEST(FormatTimestampNameTest, PadsEveryPartBelowTenAndNeverTheYear)
{
    struct Case {
        QDateTime when;
        const char* name;
    } cases[] = {
        {QDateTime(QDate(2026, 1, 5), QTime(0, 0, 9)), "20260105000009"},
        {QDateTime(QDate(2026, 1, 9), QTime(8, 5, 3)), "20260109080503"},
        {QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)), "20251231235959"},
        {QDateTime(QDate(2026, 10, 10), QTime(10, 10, 10)), "20261010101010"},
        {QDateTime(QDate(987, 6, 7), QTime(1, 2, 3)), "9870607010203"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatTimestampName(c.when), QString::fromLatin1(c.name));
}

TEST_F(SaveCoreTest, WritesPhotoTemAndConvertsUnderTheTimeStampName)
{
    const QByteArray picture = SmallPicture();
    const char* extensions[] = {".jpg", ".bmp", ".png"};
    // The clock stands still for all three saves, but the extensions differ, so no name is taken
    // twice.
    for (int format = 0; format < 3; ++format) {
        const SaveOutcome o = SavePictureToFolder(picture, folder_, format, 70, NameMoment::BeforeTempWrite);
        EXPECT_EQ(o.result, kConvertOk);
        EXPECT_EQ(o.format, format);
        EXPECT_EQ(o.fileName, QStringLiteral("20260109080503") + QLatin1String(extensions[format]));
        EXPECT_EQ(o.path, folder_ + QLatin1Char('/') + o.fileName);
        EXPECT_TRUE(QFileInfo(o.path).isFile());
    }
    EXPECT_EQ(ReadFileBytes(File("photo.tem")), picture);
    // For BMP the saved file equals the input byte for byte.
    EXPECT_EQ(ReadFileBytes(folder_ + "/20260109080503.bmp"), picture);
}

TEST_F(SaveCoreTest, NoFormatWritesPhotoTemOnly)
{
    // A longer earlier photo.tem is replaced whole, not just overwritten at its start.
    ASSERT_TRUE(WriteFileBytes(File("photo.tem"), QByteArray(5000, 'z')));
    // The valid formats are 0 to 2, so these are the values just outside either end. Both still
    // write photo.tem, then stop with result 0 and no file in the folder.
    for (int format : {-1, 3}) {
        const SaveOutcome o = SavePictureToFolder(SmallPicture(), folder_, format, 100, NameMoment::BeforeTempWrite);
        EXPECT_EQ(o.result, 0);
        EXPECT_EQ(ReadFileBytes(File("photo.tem")), SmallPicture());
    }
    EXPECT_TRUE(Saved().isEmpty());
}

TEST_F(SaveCoreTest, UnwritablePhotoTemIsCodeTwoNeverAConversionOfTheOldFile)
{
    QDir().mkpath(File("photo.tem"));  // a folder in its place: the write fails
    const SaveOutcome o = SavePictureToFolder(SmallPicture(), folder_, 1, 100, NameMoment::BeforeTempWrite);
    EXPECT_EQ(o.result, kConvertTempWriteFailed);
    // The outcome carries the intended name even though nothing was saved under it.
    EXPECT_EQ(o.fileName, QStringLiteral("20260109080503.bmp"));
    EXPECT_TRUE(Saved().isEmpty());
}

TEST_F(SaveCoreTest, EmptyPictureIsHandedToTheConverterAndFails)
{
    // Writing zero bytes to photo.tem succeeds, so the failure is the converter's unreadable
    // source and not the temp write code.
    const SaveOutcome o = SavePictureToFolder({}, folder_, 0, 100, NameMoment::BeforeTempWrite);
    EXPECT_EQ(o.result, kConvertSourceUnreadable);
    EXPECT_TRUE(QFileInfo::exists(File("photo.tem")));
    EXPECT_EQ(QFileInfo(File("photo.tem")).size(), 0);
    EXPECT_TRUE(Saved().isEmpty());
}

TEST_F(SaveCoreTest, MissingFolderIsCodeFour)
{
    // The folder is not created on demand. The window shows this result as error code 4.
    const SaveOutcome o =
        SavePictureToFolder(SmallPicture(), File("gone"), 2, 100, NameMoment::BeforeTempWrite);
    EXPECT_EQ(o.result, kConvertTargetUnwritable);
}

TEST_F(SaveCoreTest, EmptyFolderIsCodeFourAndNothingLandsInTheRoot)
{
    // An empty folder joined with '/' and the name would point at the root of the file system.
    // Removing the file first keeps a leftover from an earlier run from failing the check.
    const QString inRoot = QStringLiteral("/20260109080503.png");
    QFile::remove(inRoot);
    const SaveOutcome o = SavePictureToFolder(SmallPicture(), QString(), 2, 100, NameMoment::BeforeTempWrite);
    EXPECT_EQ(o.result, kConvertTargetUnwritable);
    EXPECT_FALSE(QFileInfo::exists(inRoot));
    QFile::remove(inRoot);
}

TEST_F(SaveCoreTest, SecondSaveInTheSameSecondWaitsForTheNextName)
{
    // Looks one to four return 08:05:03 and every later one 08:05:04. The first save must
    // therefore settle its name within four looks; the second finds that name taken and goes on
    // looking until the time changes.
    int calls = 0;
    // The clock moves on after a few looks, as a real second ends during the wait.
    clock_ = [&] { return ++calls < 5 ? kNoon : kNoon.addSecs(1); };
    const SaveOutcome first = SavePictureToFolder(SmallPicture(qRgb(1, 2, 3)), folder_, 1, 100, NameMoment::BeforeTempWrite);
    const SaveOutcome second = SavePictureToFolder(SmallPicture(qRgb(4, 5, 6)), folder_, 1, 100, NameMoment::AfterTempWrite);
    EXPECT_EQ(first.result, kConvertOk);
    EXPECT_EQ(second.result, kConvertOk);
    EXPECT_EQ(first.fileName, QStringLiteral("20260109080503.bmp"));
    EXPECT_EQ(second.fileName, QStringLiteral("20260109080504.bmp"));
    // The two colours differ, so these comparisons show that neither save overwrote the other.
    EXPECT_EQ(ReadFileBytes(first.path), SmallPicture(qRgb(1, 2, 3)));
    EXPECT_EQ(ReadFileBytes(second.path), SmallPicture(qRgb(4, 5, 6)));
}

TEST_F(SaveCoreTest, StoppedClockGivesCodeSixAndKeepsTheEarlierPicture)
{
    ASSERT_EQ(SavePictureToFolder(SmallPicture(qRgb(1, 2, 3)), folder_, 1, 100, NameMoment::BeforeTempWrite).result,
              kConvertOk);
    // The time never changes here, so the wait for a free name has to end by itself. It gives
    // kConvertNameTaken, which the window shows as code 6, and leaves the first file as it was.
    const SaveOutcome again = SavePictureToFolder(SmallPicture(qRgb(4, 5, 6)), folder_, 1, 100, NameMoment::BeforeTempWrite);
    EXPECT_EQ(again.result, kConvertNameTaken);
    EXPECT_EQ(ReadFileBytes(folder_ + "/20260109080503.bmp"), SmallPicture(qRgb(1, 2, 3)));
    EXPECT_EQ(Saved().size(), 1);
}

// ---- the three save routines in the window ----

namespace {

struct Row {
    QString number, path;
    // Compares both strings, so a row matches only if its number and its full path agree.
    bool operator==(const Row&) const = default;
};

// Sets up the window with a valid save folder, format JPG, a stopped clock and a small current
// picture. Tests change only what they are about.
class SaveWindowTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        folder_ = File(QStringLiteral("扫描图片"));
        QDir().mkpath(folder_);
        MainControls& ui = MainUi();
        ui.编辑框2->setText(folder_);
        // The items are added only when the list is empty, so that indexes 0, 1 and 2 keep meaning
        // JPG, BMP and PNG.
        if (ui.组合框3->count() == 0) ui.组合框3->addItems({"JPG", "BMP", "PNG"});
        ui.组合框3->setCurrentIndex(0);
        SetSaveClockForTests([] { return kNoon; });
        // Every message is recorded with the number of list rows at that moment.
        SetDialogResponder([this](const DialogCall& call) {
            if (call.kind == DialogCall::Message) rowsAtMessage_.append(MainUi().超级列表框1->topLevelItemCount());
            return DialogAnswer{};
        });
        // These are globals that outlive a test, so each test has to start from known values. With
        // PicturePending at 0, SaveScannedPicture has nothing to wait for.
        QuietSave = 0;
        PicturePending = 0;
        CurrentPicture = SmallPicture();
    }
    void TearDown() override
    {
        // Hooks set by the tests refer to their local variables, which are gone by now, so none
        // may stay installed.
        SetWaitStepHookForTests(nullptr);
        SetSaveClockForTests(nullptr);
        MainWindowTest::TearDown();
    }
    QList<Row> Rows() const
    {
        QList<Row> rows;
        QTreeWidget* list = MainUi().超级列表框1;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows.append({list->topLevelItem(i)->text(0), list->topLevelItem(i)->text(1)});
        return rows;
    }
    std::vector<DialogCall> Messages() const
    {
        std::vector<DialogCall> out;
        for (const DialogCall& c : RecordedDialogs())
            if (c.kind == DialogCall::Message) out.push_back(c);
        return out;
    }
    // Builds the path expected under the stopped clock. It does not look at the disk, so callers
    // check for the file themselves.
    QString Saved(const char* extension) const { return folder_ + "/20260109080503" + extension; }

    QString folder_;
    QList<int> rowsAtMessage_;
};

// One call of a save routine with its settings and the expected effects. The flags and
// rowsWhenMessageShown are compared only if a message is expected.
struct PolicyCase {
    const char* what;
    std::function<void()> save;
    int quiet;
    bool breakFolder;
    int format;
    // expected
    int rows;
    const char* message;  // nullptr: none
    int flags;
    int quietAfter;
    // Tells whether the row was added before or after the message: 1 means the row was already in
    // the list, 0 that it was not there yet or never came.
    int rowsWhenMessageShown;
};

}  // namespace

// On success SaveCurrentImage adds its row before the message, or does neither when quiet, and it
// resets QuietSave to 0. SaveScannedPicture shows the message first and adds the row even when
// quiet. SavePictureBytes adds a row without any success message. Those two leave QuietSave as it
// was. Failures are reported by all three, quiet or not.
TEST_F(SaveWindowTest, EachCallerReportsAsItsPolicySays)
{
    const char* ok = "文件保存成功,文件名为 20260109080503.jpg";
    const char* fail = "文件保存是失败,错误代码：4";
    const char* failBmp = "文件保存是失败,错误代码：4\r\n请尝试保存成其他格式";
    const auto current = [] { SaveCurrentImage(); };
    const auto scanned = [] { SaveScannedPicture(); };
    const auto bytes = [] { SavePictureBytes(SmallPicture()); };
    const PolicyCase cases[] = {
        {"current", current, 0, false, 0, 1, ok, MbPlain, 0, 1},
        {"current quiet", current, 1, false, 0, 0, nullptr, 0, 0, 0},
        {"current fails", current, 0, true, 0, 0, fail, MbPlain, 0, 0},
        {"current fails quiet", current, 1, true, 0, 0, fail, MbPlain, 0, 0},
        {"scanned", scanned, 0, false, 0, 1, ok, MbPlain, 0, 0},
        {"scanned quiet", scanned, 1, false, 0, 1, nullptr, 0, 1, 0},
        {"scanned jpg fails", scanned, 1, true, 0, 0, "文件保存是失败,错误代码：4\r\n请尝试保存成其他格式", MbError, 1, 0},
        {"scanned bmp fails", scanned, 0, true, 1, 0, failBmp, MbPlain, 0, 0},
        {"bytes", bytes, 0, false, 0, 1, nullptr, 0, 0, 0},
        {"bytes quiet", bytes, 1, false, 0, 1, nullptr, 0, 1, 0},
        {"bytes fails", bytes, 0, true, 2, 0, fail, MbPlain, 0, 0},
    };
    for (const PolicyCase& c : cases) {
        SCOPED_TRACE(c.what);
        MainUi().超级列表框1->clear();
        ClearRecordedDialogs();
        rowsAtMessage_.clear();
        // Each case saves under the same second, so a file left by the case before would turn an
        // expected success into a name collision.
        for (const QString& f : QDir(folder_).entryList(QDir::Files)) QFile::remove(folder_ + '/' + f);
        MainUi().编辑框2->setText(c.breakFolder ? File("missing") : folder_);
        MainUi().组合框3->setCurrentIndex(c.format);
        QuietSave = c.quiet;
        c.save();
        EXPECT_EQ(Rows().size(), c.rows);
        if (c.rows == 1) {
            // Each case that expects a row uses format 0, so the extension here can be fixed.
            EXPECT_EQ(Rows().first(), (Row{"1", Saved(".jpg")}));
        }
        const auto messages = Messages();
        if (c.message) {
            // Stops the test when the count is wrong, since the next lines read the first message.
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].text, QString::fromUtf8(c.message));
            EXPECT_EQ(messages[0].flags, c.flags);
            EXPECT_EQ(rowsAtMessage_.value(0), c.rowsWhenMessageShown);
        } else {
            EXPECT_TRUE(messages.empty());
        }
        // Checked for each case, because only the manual save may change the flag: "current quiet"
        // ends with 0, "scanned quiet" and "bytes quiet" with 1.
        EXPECT_EQ(QuietSave, c.quietAfter);
    }
}

TEST_F(SaveWindowTest, RowsAreNumberedInOrderWithTheFullPath)
{
    int calls = 0;
    // Each look at the clock is a second later than the last, so the second save gets a free name
    // without waiting.
    SetSaveClockForTests([&] { return kNoon.addSecs(calls++); });
    MainUi().组合框3->setCurrentIndex(2);
    SavePictureBytes(SmallPicture());
    SavePictureBytes(SmallPicture());
    const QList<Row> rows = Rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].number, "1");
    EXPECT_EQ(rows[1].number, "2");
    EXPECT_TRUE(QFileInfo(rows[0].path).isFile());
    EXPECT_TRUE(QFileInfo(rows[1].path).isFile());
    EXPECT_NE(rows[0].path, rows[1].path);
    EXPECT_TRUE(rows[1].path.startsWith(folder_ + '/'));
}

TEST_F(SaveWindowTest, NoFormatChosenSavesNothingSilentlyAndStillResetsQuiet)
{
    MainUi().组合框3->setCurrentIndex(-1);
    QuietSave = 1;
    SaveCurrentImage();
    // From here on QuietSave is 0, so the silence of the next two saves comes from the missing
    // format and not from the flag.
    EXPECT_EQ(QuietSave, 0);
    SaveScannedPicture();
    SavePictureBytes(SmallPicture());
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(File("photo.tem")));
    EXPECT_TRUE(QDir(folder_).entryList(QDir::Files).isEmpty());
}

TEST_F(SaveWindowTest, SliderPositionTimesTenIsTheJpegQuality)
{
    MainUi().滑块条1->setValue(7);
    SaveCurrentImage();
    ASSERT_TRUE(QFileInfo(Saved(".jpg")).isFile());
    // Converts the photo.tem that the save left behind once more, with quality 70 given outright.
    // Equal bytes show that slider position 7 was passed on as 70.
    ASSERT_EQ(ConvertBmpToJpeg(File("photo.tem"), File("q70.jpg"), 70), kConvertOk);
    EXPECT_EQ(ReadFileBytes(Saved(".jpg")), ReadFileBytes(File("q70.jpg")));
}

// SaveScannedPicture waits while PicturePending is set, for at most 100 steps. Clearing it in step
// 3 ends the wait there and the canvas is saved. Clearing it in step 100 is too late: the flag
// ends at 0, yet the failure is still reported.
TEST_F(SaveWindowTest, ScannedPictureIsTheCanvasAfterTheWait)
{
    struct Case {
        const char* what;
        int clearAtStep;  // 0: never
        bool saved;
    } cases[] = {{"cleared at step 3", 3, true}, {"never cleared", 0, false}, {"cleared in step 100", 100, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both files must be gone before each case: their absence later shows that a timed-out
        // wait wrote nothing, and an old BMP would occupy the name under the stopped clock.
        QFile::remove(File("photo.tem"));
        QFile::remove(Saved(".bmp"));
        ClearRecordedDialogs();
        MainUi().组合框3->setCurrentIndex(1);
        MainUi().画板1->Clear();
        PicturePending = 1;
        int step = 0;
        // The "arrival" draws on the canvas during the wait, as the scanner's event would.
        SetWaitStepHookForTests([&] {
            if (++step != c.clearAtStep) return;
            MainUi().画板1->MutableImage().fill(Qt::red);
            PicturePending = 0;
        });
        SaveScannedPicture();
        SetWaitStepHookForTests(nullptr);
        EXPECT_EQ(step, c.saved ? c.clearAtStep : 100);
        if (c.saved) {
            EXPECT_EQ(ReadFileBytes(Saved(".bmp")), MainUi().画板1->Snapshot());
            // Red is what the hook drew during the wait. The picture in CurrentPicture has another
            // colour, so the canvas must be the source.
            EXPECT_EQ(DecodeBmp(ReadFileBytes(Saved(".bmp"))).pixel(0, 0), qRgb(255, 0, 0));
        } else {
            const auto messages = Messages();
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].text, QStringLiteral("未收到扫描仪响应，保存文件失败"));
            EXPECT_EQ(messages[0].flags, MbError);
            EXPECT_FALSE(QFileInfo::exists(File("photo.tem")));
            EXPECT_FALSE(QFileInfo::exists(Saved(".bmp")));
            EXPECT_EQ(PicturePending, c.clearAtStep == 0 ? 1 : 0);
        }
    }
}

TEST_F(SaveWindowTest, SaveButtonsAndFolderOpening)
{
    QList<QUrl> opened;
    SetUrlOpenerForTests([&](const QUrl& url) { opened.append(url); return true; });
    // 按钮6 only saves. 按钮7, further down, saves and then opens the folder.
    MainUi().按钮6->click();
    EXPECT_TRUE(QFileInfo(Saved(".jpg")).isFile());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(Rows().size(), 1);

    // 按钮7 opens the folder even after a failed save; a folder that is gone opens nothing.
    MainUi().编辑框2->setText(File("gone"));
    MainUi().按钮7->click();
    EXPECT_TRUE(opened.isEmpty());
    MainUi().编辑框2->setText(folder_);
    MainUi().按钮7->click();  // the same second: waits, then fails with code 6 under the stopped clock
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(folder_));
    EXPECT_EQ(Messages().back().text, QStringLiteral("文件保存是失败,错误代码：6"));
    SetUrlOpenerForTests(nullptr);
}

TEST_F(SaveWindowTest, AutoSaveMenuFlipsItsTickAndTheSetting)
{
    QAction* item = MainUi().普通扫描自动保存;
    // The checks below assume an unticked start, so anything else ends the test here.
    ASSERT_FALSE(item->isChecked());
    item->trigger();
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(ReadIniValue(File("boot.ini"), "设置", "自动保存"), "1");
    item->trigger();
    EXPECT_FALSE(item->isChecked());
    EXPECT_EQ(ReadIniValue(File("boot.ini"), "设置", "自动保存"), "0");
}

namespace {
// The event texts of ts.log, without their date-time.
QStringList LogEvents(const QString& path)
{
    QStringList events;
    // The file is decoded from GBK before it is cut, so 19 counts characters and not bytes. The
    // three spaces after the date-time stay, as the expected texts begin with them.
    for (const QString& line : FromGbk(ReadFileBytes(path)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        events.append(line.mid(19));
    return events;
}
}  // namespace

// With 调试 ticked, SaveCurrentImage logs success or failure for JPG and failure for BMP, while a
// PNG gets the same neutral line whether it was saved or not.
TEST_F(SaveWindowTest, OnlyTheManualSaveLogsItsOutcome)
{
    MainUi().调试->trigger();
    ASSERT_TRUE(MainUi().调试->isChecked());
    struct Step {
        int format;
        bool breakFolder;
    } steps[] = {{0, false}, {1, true}, {2, false}, {2, true}, {0, true}};
    for (const Step& s : steps) {
        MainUi().组合框3->setCurrentIndex(s.format);
        MainUi().编辑框2->setText(s.breakFolder ? File("missing") : folder_);
        SaveCurrentImage();
    }
    MainUi().编辑框2->setText(folder_);
    MainUi().组合框3->setCurrentIndex(1);
    // Neither of these may add a line. The second call finds the BMP name just taken by the first,
    // so a failed save stays out of the log as well.
    SaveScannedPicture();
    SavePictureBytes(SmallPicture());
    EXPECT_EQ(LogEvents(File("ts.log")), QStringList({
                                             "   保存文件成功 【 20260109080503.jpg 】",
                                             "   保存文件失败 【 20260109080503.bmp 】",
                                             "   保存文件 【 20260109080503.png 】",
                                             "   保存文件 【 20260109080503.png 】",
                                             "   保存文件失败 【 20260109080503.jpg 】",
                                         }));
}
