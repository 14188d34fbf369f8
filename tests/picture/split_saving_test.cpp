/*
 * Runs the split window's two save buttons and checks which parts reach the disk, in what order
 * and with which closing message. Saving all parts pauses after each one, and the fixture moves
 * its clock only in those pauses, so every part gets its own file name. The fixture's log puts
 * clock looks, pauses and messages into one sequence. Tests act inside a pause through onPause_ to
 * split again or close the window in the middle of a run.
 */
#include "picture/saving.h"
#include "picture/split_saving.h"
#include "picture/split_window.h"
#include "platform/bmp_codec.h"
#include "platform/wait.h"

#include "split_window_fixture.h"

#include <QDir>

namespace {

// Saves as BMP into a folder of the test; the clock stands still until a pause moves it on by
// a second, and the test's log records saves, pauses and messages in their order.
class SplitSavingTest : public SplitWindowTest {
protected:
    void SetUp() override
    {
        SplitWindowTest::SetUp();
        folder_ = File(QStringLiteral("saved"));
        QDir().mkpath(folder_);
        MainUi().编辑框2->setText(folder_);
        // BMP keeps the pixels exactly, so a decoded file can be compared with the image of its
        // part.
        MainUi().组合框3->setCurrentIndex(1);
        SetSaveClockForTests([this] {
            // Logged per look at the clock, so one "save" per part also shows that its name was
            // free at the first look.
            log_ << QStringLiteral("save");
            return QDateTime(QDate(2026, 1, 9), QTime(8, 5, 0)).addSecs(seconds_);
        });
        SetWaitStepHookForTests([this] {
            log_ << QStringLiteral("pause");
            // Counted before onPause_ runs, so the callback receives 1 for the first pause.
            ++seconds_;
            if (onPause_) onPause_(seconds_);
        });
        SetDialogResponder([this](const DialogCall& call) {
            if (call.kind == DialogCall::Message) log_ << call.text;
            return DialogAnswer{};
        });
    }
    void TearDown() override
    {
        SetSaveClockForTests(nullptr);
        SetWaitStepHookForTests(nullptr);
        SplitWindowTest::TearDown();
    }

    // Names are times, so sorting by name gives the order of saving.
    QStringList SavedFiles() const { return QDir(folder_).entryList(QDir::Files, QDir::Name); }

    QString folder_;
    QStringList log_;
    // Both the number of pauses so far and the seconds added to 08:05:00.
    int seconds_ = 0;
    std::function<void(int pause)> onPause_;
};

TEST_F(SplitSavingTest, SaveAllSavesEveryPartInTabOrderASecondApart)
{
    ASSERT_TRUE(RunSplitWindow(MainUi().四等份, [&](SplitControls& ui) {
        // Button 7 saves all parts. A pause follows the last part too, hence four pauses for four
        // saves.
        ui.工具条1按钮[7]->trigger();
        EXPECT_EQ(log_, QStringList({"save", "pause", "save", "pause", "save", "pause", "save", "pause",
                                     "图片保存成功"}));
        EXPECT_EQ(RecordedDialogs().back().flags, MbInfo);
        const QStringList files = SavedFiles();
        ASSERT_EQ(files, QStringList({"20260109080500.bmp", "20260109080501.bmp", "20260109080502.bmp",
                                      "20260109080503.bmp"}));
        // Parts are numbered from 1 and files from 0, so part 1 belongs to files[0].
        for (int k = 1; k <= 4; ++k)
            EXPECT_EQ(DecodeBmp(ReadFileBytes(folder_ + '/' + files[k - 1])), Part(k)->Image()) << k;
        // Each saved file is listed.
        EXPECT_EQ(MainUi().超级列表框1->topLevelItemCount(), 4);
    }));
}

TEST_F(SplitSavingTest, SaveCurrentSavesTheShownPartAndNothingOnTheWholePicture)
{
    ASSERT_TRUE(RunSplitWindow(MainUi().六等份, [&](SplitControls& ui) {
        ui.工具条1按钮[6]->trigger();
        EXPECT_TRUE(SavedFiles().isEmpty());
        // Tab 0 is the whole picture, so tab 5 is part 5. With two parts to a row it is the left
        // one in the third row, at x 0 and y 135.
        ui.高级选择夹1->setCurrentIndex(5);
        ui.工具条1按钮[6]->trigger();
        ASSERT_EQ(SavedFiles().size(), 1);
        EXPECT_EQ(DecodeBmp(ReadFileBytes(folder_ + '/' + SavedFiles()[0])), page_.copy(0, 135, 150, 67));
        EXPECT_EQ(log_, QStringList{"save"});  // no pause, no message
    }));
}

TEST_F(SplitSavingTest, ResplitDuringAPauseStopsAndSavesNothingOfTheNewSplit)
{
    // Splits into nine while the first of two parts has just been saved. The run must notice that
    // its parts were replaced and must not go on with the new ones.
    onPause_ = [](int pause) {
        if (pause == 1) OnSplitToolbarButtonClick(4);
    };
    ASSERT_TRUE(RunSplitWindow(MainUi().两等份横, [&](SplitControls& ui) {
        ui.工具条1按钮[7]->trigger();
        EXPECT_EQ(SavedFiles().size(), 1);
        EXPECT_EQ(PartCanvases->size(), 9);
        EXPECT_EQ(log_, QStringList({"save", "pause", "部分图片保存失败"}));
        EXPECT_EQ(RecordedDialogs().back().flags, MbError);
    }));
}

TEST_F(SplitSavingTest, ClosingTheWindowDuringAPauseStopsWithoutAMessage)
{
    onPause_ = [](int pause) {
        // SplitUi() is tested first because the pointer can be null when no window is open.
        if (pause == 2 && SplitUi()) SplitUi()->window->close();
    };
    ASSERT_TRUE(RunSplitWindow(MainUi().四等份, [&](SplitControls& ui) {
        ui.工具条1按钮[7]->trigger();
        EXPECT_EQ(SavedFiles().size(), 2);
        // The log ends with the pause in which the window closed: no third save and no closing
        // message.
        EXPECT_EQ(log_, QStringList({"save", "pause", "save", "pause"}));
    }));
}

TEST_F(SplitSavingTest, AFailedSaveEndsWithThePartialFailureMessage)
{
    MainUi().编辑框2->setText(File(QStringLiteral("no such folder")));
    ASSERT_TRUE(RunSplitWindow(MainUi().两等份横, [&](SplitControls& ui) {
        ui.工具条1按钮[7]->trigger();
        // Each failed save reports its own code, and the run goes on to the next part.
        ASSERT_EQ(log_.size(), 7);
        // The seven entries are save, error and pause for each of the two parts, then the closing
        // message, so index 1 is the first error.
        EXPECT_TRUE(log_[1].startsWith(QStringLiteral("文件保存是失败,错误代码：")));
        EXPECT_EQ(log_.last(), QStringLiteral("部分图片保存失败"));
    }));
}

}  // namespace
