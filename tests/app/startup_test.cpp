/*
 * Starts the main window against a prepared program directory and compares what the user would
 * meet: dialogs in order, widget states, globals and the bytes of boot.ini. A test writes boot.ini
 * or leaves it out, calls Start, then reads RecordedDialogs, MainUi and the files. The dialog
 * record and the directory outlive a window, so tests that start repeatedly destroy the old window
 * first, and clear the record where they check it. Desktop folder, program folder and screen
 * height are replaced through test setters, called before the Start they are meant for.
 */
#include "started_window.h"

#include "platform/colour_picker.h"

#include <QFileInfo>

#include <functional>

namespace {
// The responder in ShortcutOfferAnswers recognises the offer by this exact text, so a changed
// wording would leave the cancel case with the default DialogAnswer.
const QString kQuestion = QStringLiteral("是否为 【Pelora】 创建桌面快捷方式？");
// The part of the welcome that does not depend on settings; the service phone, when set, is joined
// straight onto its end.
const QString kWelcome = QStringLiteral(
    "感谢您使用我们的软件,此版本新增了局域网共享功能,此功能目前处于测试阶段可能存在BUG;"
    "长图合成功能暂不开放,后期可以通关网络更新实现!使用中有什么问题可以联系QQ客服");

bool IsStatement(const DialogCall& call)
{
    return call.kind == DialogCall::Message && call.text.startsWith(QStringLiteral("声明：")) && call.flags == 0x40;
}
}  // namespace

using StartupTest = StartedWindowTest;

TEST_F(StartupTest, FirstStartWithoutBootIni)
{
    Start();
    const auto& calls = RecordedDialogs();
    // Fatal on a mismatch, because the indexed reads below would run past the end of a shorter
    // list.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].kind, DialogCall::BeepSound);
    EXPECT_EQ(calls[1].text, kQuestion);
    EXPECT_EQ(calls[1].flags, 1);
    EXPECT_TRUE(IsStatement(calls[2]));
    EXPECT_EQ(calls[3].text, kWelcome);
    EXPECT_EQ(calls[3].flags, 0x40);

    MainControls& ui = MainUi();
    EXPECT_EQ(ui.编辑框1->text(), QString());
    EXPECT_TRUE(ui.编辑框1->isEnabled());
    EXPECT_EQ(ColourTolerance, 0);
    ASSERT_EQ(ui.组合框2->count(), 3);
    const QString modes[] = {QStringLiteral("彩色"), QStringLiteral("灰度"), QStringLiteral("黑白")};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ui.组合框2->itemText(i), modes[i]);
        // The item data runs against the row order, 彩色 2, 灰度 1, 黑白 0, while the format list below
        // has data equal to its row.
        EXPECT_EQ(ui.组合框2->itemData(i).toInt(), 2 - i);
    }
    EXPECT_EQ(ui.组合框2->currentIndex(), 0);
    ASSERT_EQ(ui.组合框3->count(), 3);
    const QString formats[] = {QStringLiteral("JPG"), QStringLiteral("BMP"), QStringLiteral("PNG")};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ui.组合框3->itemText(i), formats[i]);
        EXPECT_EQ(ui.组合框3->itemData(i).toInt(), i);
    }
    EXPECT_EQ(ui.组合框3->currentIndex(), 0);
    // With no folder stored, start-up picks 扫描图片 in the program directory and creates it, which
    // the next check confirms.
    EXPECT_EQ(ui.编辑框2->text(), File(QStringLiteral("扫描图片")));
    EXPECT_TRUE(QFileInfo(File(QStringLiteral("扫描图片"))).isDir());
    EXPECT_FALSE(ui.选择框4->isChecked());
    EXPECT_FALSE(ui.颜色选择器1->isEnabled());
    EXPECT_EQ(ui.颜色选择器1->Colour(), 0);
    EXPECT_FALSE(ui.提示界面->isChecked());
    EXPECT_TRUE(ui.输稿器模式1->isChecked());
    EXPECT_FALSE(ui.输稿器模式2->isChecked());
    EXPECT_EQ(ui.标签9->text(), QStringLiteral("10"));
    EXPECT_EQ(ui.滑块条1->value(), 10);
    EXPECT_TRUE(ui.滑块条1->isEnabled());
    EXPECT_FALSE(ui.普通扫描自动保存->isChecked());
    EXPECT_FALSE(ui.共享扫描仪->isChecked());
    EXPECT_FALSE(ui.搜索共享扫描仪->isChecked());
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("Pelora V4.0 共享未启动"));
    EXPECT_EQ(OwnShareName, QStringLiteral("匿名"));
    EXPECT_EQ(OwnUdpPort, 2030);
    EXPECT_EQ(OwnServerPort, 3050);
    EXPECT_EQ(CopyModeBase, 0);
    EXPECT_EQ(RotationFill, QByteArray(1, '\xFF'));
    ASSERT_EQ(PaperTable->size(), 2);
    EXPECT_EQ(PaperTable->at(0).width, 210);
    EXPECT_EQ(PaperTable->at(0).height, 297);
    EXPECT_EQ(PaperTable->at(1).width, 297);
    EXPECT_EQ(PaperTable->at(1).height, 420);
    EXPECT_EQ(ui.组合框4->currentIndex(), 0);
    // The first paper, 210 x 297, fills both size boxes, and both are disabled with that row
    // chosen.
    EXPECT_EQ(ui.编辑框4->text(), QStringLiteral("210"));
    EXPECT_EQ(ui.编辑框5->text(), QStringLiteral("297"));
    EXPECT_FALSE(ui.编辑框4->isEnabled());
    EXPECT_FALSE(ui.编辑框5->isEnabled());
    EXPECT_EQ(ScannerState, QStringLiteral("0"));

    // Only the two first-run keys are written, in GBK with CR LF.
    EXPECT_EQ(ReadFileBytes(BootIni()), ToGbk(QStringLiteral("[设置]\r\n快捷方式=0\r\n提示信息1=1\r\n")));
    EXPECT_TRUE(QFileInfo(DesktopFile()).isFile());
}

TEST_F(StartupTest, SecondStartShowsNothingAndWritesNothing)
{
    Start();
    // Taken after the first start has set both first-run keys, so a change made by the second
    // start shows as a byte difference.
    const QByteArray afterFirst = ReadFileBytes(BootIni());
    ClearRecordedDialogs();
    QFile::remove(DesktopFile());  // 快捷方式 alone keeps the offer from coming back
    Restart();
    EXPECT_TRUE(RecordedDialogs().empty());
    EXPECT_EQ(ReadFileBytes(BootIni()), afterFirst);
    EXPECT_FALSE(QFileInfo::exists(DesktopFile()));
}

TEST_F(StartupTest, WelcomeEndsWithTheServicePhoneSetting)
{
    // The offer is switched off but 提示信息1 is absent, so the welcome is the one dialog left, and
    // showing it sets that key to 1.
    WriteSettings({{QStringLiteral("快捷方式"), QStringLiteral("0")}, {QStringLiteral("客服电话"), QStringLiteral("400-800-1234")}});
    Start();
    ASSERT_EQ(RecordedDialogs().size(), 1u);
    EXPECT_EQ(RecordedDialogs()[0].text, kWelcome + QStringLiteral("400-800-1234"));
    EXPECT_EQ(ReadSetting(QStringLiteral("提示信息1")), QStringLiteral("1"));
}

TEST_F(StartupTest, ExistingLauncherMeansNoOfferAndNoStatement)
{
    // A launcher already on the desktop is enough to skip the offer, the statement and the beep;
    // its content is compared at the end to show it was not overwritten.
    ASSERT_TRUE(WriteFileBytes(DesktopFile(), "[Desktop Entry]\n"));
    Start();
    ASSERT_EQ(RecordedDialogs().size(), 1u);
    EXPECT_EQ(RecordedDialogs()[0].text, kWelcome);
    // The default tells an absent key from an empty one: start-up leaves 快捷方式 unwritten when it
    // made no offer.
    EXPECT_EQ(ReadIniValue(BootIni(), QStringLiteral("设置"), QStringLiteral("快捷方式"), QStringLiteral("missing")),
              QStringLiteral("missing"));
    EXPECT_EQ(ReadFileBytes(DesktopFile()), QByteArray("[Desktop Entry]\n"));
}

TEST_F(StartupTest, ShortcutOfferAnswers)
{
    struct Case {
        const char* name;
        int answer;
        bool removeDesktop;
        bool expectFile;
        bool expectFailure;
    };
    const Case cases[] = {
        {"ok", 0, false, true, false},
        {"ok but no desktop folder", 0, true, false, true},
        {"cancel", 1, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(BootIni());
        // Both files go, since either a stored 快捷方式 or a launcher left by the ok case would
        // suppress the next offer.
        QFile::remove(DesktopFile());
        QTemporaryDir gone;
        // The subfolder is not created, so writing the launcher fails for want of its folder.
        if (c.removeDesktop) SetDesktopDirForTests(gone.path() + QStringLiteral("/none"));
        ClearRecordedDialogs();
        SetDialogResponder([&](const DialogCall& call) {
            DialogAnswer a;
            if (call.text == kQuestion) a.button = c.answer;
            return a;
        });
        if (window_) DestroyMainWindow(std::move(window_));
        Start();

        std::vector<QString> texts;
        // The beep is dropped here, leaving offer, statement and welcome, with the failure message
        // between the first two when creation fails.
        for (const DialogCall& call : RecordedDialogs())
            if (call.kind == DialogCall::Message) texts.push_back(call.text);
        const size_t failures = std::count(texts.begin(), texts.end(), QStringLiteral("创建桌面快捷方式失败"));
        EXPECT_EQ(failures, c.expectFailure ? 1u : 0u);
        if (c.expectFailure) {
            // Index into the full record, beep included: 0 beep, 1 offer, 2 failure message.
            EXPECT_EQ(RecordedDialogs()[2].flags, 0x10);
        }
        // The statement follows the offer in every case, before the welcome text.
        ASSERT_EQ(texts.size(), c.expectFailure ? 4u : 3u);
        EXPECT_TRUE(texts[texts.size() - 2].startsWith(QStringLiteral("声明：")));
        EXPECT_EQ(texts.back(), kWelcome);
        EXPECT_EQ(QFileInfo(DesktopFile()).isFile(), c.expectFile);
        // Whatever the answer, and even after a failure, the key is stored, so a later start makes
        // no offer.
        EXPECT_EQ(ReadSetting(QStringLiteral("快捷方式")), QStringLiteral("0"));
        SetDesktopDirForTests(DesktopDir());
    }
}

TEST_F(StartupTest, PopulatedBootIni)
{
    struct Case {
        const char* name;
        std::vector<std::pair<QString, QString>> entries;
        std::function<void(MainControls&)> check;
    };
    const Case cases[] = {
        {"garbage numbers",
         {{"色差值", "abc"}, {"色彩模式", "x"}, {"图片格式", "?"}, {"白色透明", "red"}, {"JPG质量", "abc"}},
         [](MainControls& ui) {
             EXPECT_EQ(ColourTolerance, 0);
             // Unreadable mode text acts as 0 and picks row 0, 彩色, whose item data is 2: the
             // stored number is a row, not item data.
             EXPECT_EQ(ui.组合框2->currentIndex(), 0);
             EXPECT_EQ(ui.组合框3->currentIndex(), 0);
             EXPECT_EQ(ui.颜色选择器1->Colour(), 0);
             // The label repeats the stored text as it is, while the slider goes to the lowest
             // value it allows.
             EXPECT_EQ(ui.标签9->text(), QStringLiteral("abc"));
             EXPECT_EQ(ui.滑块条1->value(), ui.滑块条1->minimum());
         }},
        {"leading digits",
         {{"分辨率", "300dpi"}, {"色差值", "35px"}, {"色彩模式", "1"}, {"图片格式", "2"}, {"JPG质量", "7"}},
         [](MainControls& ui) {
             EXPECT_EQ(ui.编辑框1->text(), QStringLiteral("300dpi"));
             EXPECT_EQ(ColourTolerance, 35);
             EXPECT_EQ(ui.组合框2->currentText(), QStringLiteral("灰度"));
             EXPECT_EQ(ui.组合框3->currentText(), QStringLiteral("PNG"));
             // Loading a stored mode or format runs no rule: both stay enabled as designed.
             EXPECT_TRUE(ui.编辑框1->isEnabled());
             EXPECT_TRUE(ui.滑块条1->isEnabled());
             EXPECT_EQ(ui.标签9->text(), QStringLiteral("7"));
             EXPECT_EQ(ui.滑块条1->value(), 7);
         }},
        {"out of range",
         {{"色彩模式", "7"}, {"图片格式", "-1"}, {"JPG质量", "15"}, {"色差值", "99999999999"}},
         [](MainControls& ui) {
             // Neither 7 nor -1 names one of the three rows, so nothing is selected rather than a
             // default.
             EXPECT_EQ(ui.组合框2->currentIndex(), -1);
             EXPECT_EQ(ui.组合框3->currentIndex(), -1);
             EXPECT_EQ(ui.标签9->text(), QStringLiteral("15"));
             EXPECT_EQ(ui.滑块条1->value(), 10);
             EXPECT_EQ(ColourTolerance, 2147483647);
         }},
        {"white transparent, overlay, feeder mode 2",
         {{"白色透明", "16777215"}, {"扫描叠加", "1"}, {"输稿器模式", "2"}},
         [](MainControls& ui) {
             EXPECT_EQ(ui.颜色选择器1->Colour(), 16777215);
             EXPECT_TRUE(ui.选择框4->isChecked());
             EXPECT_TRUE(ui.颜色选择器1->isEnabled());
             EXPECT_TRUE(ui.输稿器模式2->isChecked());
             EXPECT_FALSE(ui.输稿器模式1->isChecked());
         }},
        {"decimal colour truncated, switches other than 1 are off",
         {{"白色透明", "255.9"}, {"扫描叠加", "yes"}, {"输稿器模式", "3"}, {"提示界面", "true"}},
         [](MainControls& ui) {
             EXPECT_EQ(ui.颜色选择器1->Colour(), 255);
             EXPECT_FALSE(ui.选择框4->isChecked());
             EXPECT_FALSE(ui.颜色选择器1->isEnabled());
             EXPECT_TRUE(ui.输稿器模式1->isChecked());
             EXPECT_FALSE(ui.输稿器模式2->isChecked());
             EXPECT_FALSE(ui.提示界面->isChecked());
         }},
        {"menu switches on",
         {{"提示界面", "1"}, {"自动保存", "1"}, {"共享", "1"}, {"搜索共享", "1"}},
         [](MainControls& ui) {
             EXPECT_TRUE(ui.提示界面->isChecked());
             EXPECT_TRUE(ui.普通扫描自动保存->isChecked());
             EXPECT_TRUE(ui.共享扫描仪->isChecked());
             EXPECT_TRUE(ui.搜索共享扫描仪->isChecked());
         }},
        {"vanished save folder stays shown",
         {{"保存目录", "/nonexistent/扫描 存档"}, {"共享名", "前台"}},
         [this](MainControls& ui) {
             EXPECT_EQ(ui.编辑框2->text(), QStringLiteral("/nonexistent/扫描 存档"));
             // No replacement folder is made when the stored one is missing; the loop below
             // removes any earlier 扫描图片 before the start, so a leftover cannot spoil this check.
             EXPECT_FALSE(QFileInfo::exists(File(QStringLiteral("扫描图片"))));
             EXPECT_EQ(OwnShareName, QStringLiteral("前台"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first-run keys go in front of each case's own, so a start has no dialog to show and
        // no key to add.
        std::vector<std::pair<QString, QString>> entries = NotFirstRun();
        entries.insert(entries.end(), c.entries.begin(), c.entries.end());
        WriteSettings(entries);
        QDir(File(QStringLiteral("扫描图片"))).removeRecursively();
        const QByteArray before = ReadFileBytes(BootIni());
        ClearRecordedDialogs();
        if (window_) DestroyMainWindow(std::move(window_));
        Start();
        c.check(MainUi());
        EXPECT_TRUE(RecordedDialogs().empty());
        EXPECT_EQ(ReadFileBytes(BootIni()), before) << "start-up rewrote boot.ini";
    }
}

TEST_F(StartupTest, UnwritableProgramDirectoryIsNoCrash)
{
    // A regular file in the way: neither boot.ini nor the default folder can be made.
    ASSERT_TRUE(WriteFileBytes(File(QStringLiteral("blocked")), "x"));
    // A path below a regular file cannot be created by any user, root included, so this holds
    // where file permissions would not stop the write.
    SetProgramDirForTests(File(QStringLiteral("blocked/prog")));
    Start();
    EXPECT_EQ(MainUi().编辑框2->text(), File(QStringLiteral("blocked/prog/扫描图片")));
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("Pelora V4.0 共享未启动"));
}

TEST_F(StartupTest, WindowHeightFollowsTheScreenHeight)
{
    WriteSettings(NotFirstRun());
    // The step lies between 890 and 891: up to 890 the window is 690 high, above it 900. A screen
    // of 600 still gets 690.
    const std::pair<int, int> cases[] = {{890, 690}, {891, 900}, {600, 690}, {1440, 900}};
    for (const auto& [screen, height] : cases) {
        SCOPED_TRACE(screen);
        SetScreenHeightForTests(screen);
        if (window_) DestroyMainWindow(std::move(window_));
        Start();
        EXPECT_EQ(window_->frameGeometry().size(), QSize(1080, height));
    }
}
