/*
 * Works the settings controls of a started window and checks that each change reaches boot.ini,
 * the controls that depend on it and, for the colour tolerance, the global in use. Stored() reads
 * the file back, so the tests see what was really written. Answer() prepares the reply to the next
 * dialog and has to be called before the control that opens it. The later tests cover values the
 * file cannot hold, a file that cannot be written and a restart.
 */
#include "started_window.h"

#include "platform/colour_picker.h"

#include <QFileInfo>

#include <functional>

namespace {
const QString kSection = QStringLiteral("设置");

// Qt emits activated only for a choice made by the user, so setting the index alone would not run
// a handler tied to that signal.
void Pick(QComboBox* list, int index)
{
    list->setCurrentIndex(index);
    Q_EMIT list->activated(index);
}

// The user picks a colour in the picker's dialog.
void PickTransparentColour(QColor colour)
{
    // The chooser is replaced just for this click. The button has to be enabled, since click() on
    // a disabled one does nothing.
    SetColourChooserForTests([colour](QColor, QWidget*) { return std::optional<QColor>(colour); });
    MainUi().颜色选择器1->click();
    SetColourChooserForTests(nullptr);
}
}  // namespace

class SettingsHandlersTest : public StartedWindowTest {
protected:
    void SetUp() override
    {
        StartedWindowTest::SetUp();
        WriteSettings(NotFirstRun());
        Start();
        ClearRecordedDialogs();
    }
    // The default "<missing>" tells a key that was never written from one stored empty.
    QString Stored(const QString& key) { return ReadIniValue(BootIni(), kSection, key, QStringLiteral("<missing>")); }
    void Answer(DialogCall::Kind kind, const QString& text, bool ok = true)
    {
        // The values are captured by copy because the responder runs after this function has
        // returned. Dialogs of another kind get a default answer.
        SetDialogResponder([=](const DialogCall& call) {
            DialogAnswer a;
            if (call.kind == kind) {
                a.text = text;
                a.ok = ok;
            }
            return a;
        });
    }
};

TEST_F(SettingsHandlersTest, EachControlWritesItsKey)
{
    struct Row {
        const char* name;
        std::function<void(MainControls&)> act;
        QString key;
        QString value;
    };
    // The rows share one window and depend on their order: the overlay is switched on first
    // because it enables the colour button, and each "off" undoes the "on" before it. The colour
    // is stored as a decimal number with blue in the high byte: red 0x00, green 0x80 and blue 0xFF
    // give 0xFF8000, which is 16744448.
    const Row rows[] = {
        {"resolution typed", [](MainControls& ui) { ui.编辑框1->setText(QStringLiteral("600")); }, "分辨率", "600"},
        {"colour mode 彩色", [](MainControls& ui) { Pick(ui.组合框2, 0); }, "色彩模式", "0"},
        {"colour mode 黑白", [](MainControls& ui) { Pick(ui.组合框2, 2); }, "色彩模式", "2"},
        {"format PNG", [](MainControls& ui) { Pick(ui.组合框3, 2); }, "图片格式", "2"},
        {"quality slider", [](MainControls& ui) { ui.滑块条1->setValue(4); }, "JPG质量", "4"},
        {"overlay on", [](MainControls& ui) { ui.选择框4->click(); }, "扫描叠加", "1"},
        {"transparent colour", [](MainControls&) { PickTransparentColour(QColor(0x00, 0x80, 0xFF)); }, "白色透明",
         "16744448"},
        {"overlay off", [](MainControls& ui) { ui.选择框4->click(); }, "扫描叠加", "0"},
        {"prompt ui on", [](MainControls& ui) { ui.提示界面->trigger(); }, "提示界面", "1"},
        {"prompt ui off", [](MainControls& ui) { ui.提示界面->trigger(); }, "提示界面", "0"},
        {"share on", [](MainControls& ui) { ui.共享扫描仪->trigger(); }, "共享", "1"},
        {"share off", [](MainControls& ui) { ui.共享扫描仪->trigger(); }, "共享", "0"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        r.act(MainUi());
        EXPECT_EQ(Stored(r.key), r.value);
    }
}

TEST_F(SettingsHandlersTest, ColourModeFillsAndLocksTheResolution)
{
    MainControls& ui = MainUi();
    ui.编辑框1->setText(QStringLiteral("300"));
    for (int grey : {1, 2}) {
        SCOPED_TRACE(grey);
        // Undoes the lock and the 0 left by the previous round, so each mode has to bring about
        // both by itself.
        ui.编辑框1->setEnabled(true);
        ui.编辑框1->setText(QStringLiteral("300"));
        Pick(ui.组合框2, grey);
        EXPECT_EQ(ui.编辑框1->text(), QStringLiteral("0"));
        EXPECT_FALSE(ui.编辑框1->isEnabled());
        EXPECT_EQ(Stored(QStringLiteral("分辨率")), QStringLiteral("0"));
    }
    Pick(ui.组合框2, 0);
    EXPECT_TRUE(ui.编辑框1->isEnabled());
    // Returning to colour unlocks the field but does not bring back the earlier 300.
    EXPECT_EQ(ui.编辑框1->text(), QStringLiteral("0"));
    EXPECT_EQ(Stored(QStringLiteral("色彩模式")), QStringLiteral("0"));
}

TEST_F(SettingsHandlersTest, FormatEnablesTheSliderOnlyForJpg)
{
    MainControls& ui = MainUi();
    // Starts with a format that disables the slider and returns to JPG twice, so both directions
    // of the change are seen.
    const std::pair<int, bool> cases[] = {{1, false}, {0, true}, {2, false}, {0, true}};
    for (const auto& [format, enabled] : cases) {
        Pick(ui.组合框3, format);
        EXPECT_EQ(ui.滑块条1->isEnabled(), enabled) << format;
        EXPECT_EQ(Stored(QStringLiteral("图片格式")), QString::number(format));
    }
}

TEST_F(SettingsHandlersTest, SliderAndOverlayUpdateTheirCompanions)
{
    MainControls& ui = MainUi();
    ui.滑块条1->setValue(3);
    EXPECT_EQ(ui.标签9->text(), QStringLiteral("3"));
    ui.选择框4->click();
    EXPECT_TRUE(ui.颜色选择器1->isEnabled());
    ui.选择框4->click();
    EXPECT_FALSE(ui.颜色选择器1->isEnabled());
}

TEST_F(SettingsHandlersTest, ColourToleranceInputBox)
{
    // Stores a value other than the answer, so the 35 found later can only come from the dialog.
    WriteSetting(QStringLiteral("色差值"), QStringLiteral("20"));
    Answer(DialogCall::Input, QStringLiteral("35"));
    MainUi().色差值->trigger();
    ASSERT_EQ(RecordedDialogs().size(), 1u);
    EXPECT_EQ(RecordedDialogs()[0].kind, DialogCall::Input);
    EXPECT_EQ(RecordedDialogs()[0].text, QStringLiteral("请输入图像处理的允许色差值"));
    EXPECT_EQ(RecordedDialogs()[0].title, QStringLiteral("设置色差值"));
    EXPECT_EQ(Stored(QStringLiteral("色差值")), QStringLiteral("35"));
    EXPECT_EQ(ColourTolerance, 35);

    // A cancelled box still carries the text 99, which must reach neither the file nor the global.
    Answer(DialogCall::Input, QStringLiteral("99"), false);
    MainUi().色差值->trigger();
    EXPECT_EQ(Stored(QStringLiteral("色差值")), QStringLiteral("35"));
    EXPECT_EQ(ColourTolerance, 35);
}

TEST_F(SettingsHandlersTest, SaveFolderChooser)
{
    MainControls& ui = MainUi();
    const QString shown = ui.编辑框2->text();
    Answer(DialogCall::Folder, QString(), false);
    ui.按钮5->click();
    EXPECT_EQ(ui.编辑框2->text(), shown);
    // Cancelling must not write the folder on display either: the key stays absent.
    EXPECT_EQ(Stored(QStringLiteral("保存目录")), QStringLiteral("<missing>"));
    ASSERT_EQ(RecordedDialogs().size(), 1u);
    EXPECT_EQ(RecordedDialogs()[0].title, QStringLiteral("选择保存目录"));

    const QString folder = File(QStringLiteral("存档 2026"));
    Answer(DialogCall::Folder, folder);
    ui.按钮5->click();
    EXPECT_EQ(ui.编辑框2->text(), folder);
    EXPECT_EQ(Stored(QStringLiteral("保存目录")), folder);

}

TEST_F(SettingsHandlersTest, SaveFolderTheSettingsCannotHoldIsRefused)
{
    MainControls& ui = MainUi();
    const QString folder = File(QStringLiteral("存档"));
    Answer(DialogCall::Folder, folder);
    ui.按钮5->click();
    // A folder that was accepted first gives the refusals something to keep, both in the field and
    // in the file.
    ASSERT_EQ(Stored(QStringLiteral("保存目录")), folder);

    // The settings file is GBK text with one value a line. The first two names have characters
    // that GBK lacks, and a line break would split the value.
    const std::pair<const char*, QString> refused[] = {
        {"Hangul, which GBK lacks", File(QStringLiteral("한국어"))},
        {"an emoji", File(QStringLiteral("图片\U0001F600"))},
        {"a line break", File(QStringLiteral("a\nb"))},
    };
    for (const auto& [what, name] : refused) {
        SCOPED_TRACE(what);
        ClearRecordedDialogs();
        Answer(DialogCall::Folder, name);
        ui.按钮5->click();
        EXPECT_EQ(ui.编辑框2->text(), folder);
        EXPECT_EQ(Stored(QStringLiteral("保存目录")), folder);
        // The first dialog is the folder chooser, the second the refusal.
        ASSERT_EQ(RecordedDialogs().size(), 2u);
        EXPECT_EQ(RecordedDialogs()[1].kind, DialogCall::Message);
        EXPECT_EQ(RecordedDialogs()[1].text, QStringLiteral("保存目录名称无法保存,请选择其他目录"));
        EXPECT_EQ(RecordedDialogs()[1].flags, MbError);
    }
}

TEST_F(SettingsHandlersTest, ReadOnlySettingsFileIsReportedOnceARun)
{
    const QByteArray before = ReadFileBytes(BootIni());
    const ReadOnlyMount lock(Dir(), ReadOnlyMount::KeepContent);
    // Where the read-only mount cannot be made the test is skipped, as a write would then succeed
    // and prove nothing.
    if (!lock.mounted()) GTEST_SKIP() << lock.why().toStdString();
    MainControls& ui = MainUi();
    ui.编辑框1->setText(QStringLiteral("600"));
    ui.滑块条1->setValue(3);
    Pick(ui.组合框3, 1);
    EXPECT_EQ(ReadFileBytes(BootIni()), before);
    // Three controls tried to write, but only the first failure is reported; otherwise each
    // further change would bring up the same message.
    ASSERT_EQ(RecordedDialogs().size(), 1u);
    EXPECT_EQ(RecordedDialogs()[0].kind, DialogCall::Message);
    EXPECT_EQ(RecordedDialogs()[0].text, QStringLiteral("设置无法保存到boot.ini"));
    EXPECT_EQ(RecordedDialogs()[0].flags, MbError);
}

TEST_F(SettingsHandlersTest, BackgroundChooserAndClearAreNotStored)
{
    MainControls& ui = MainUi();
    const QByteArray before = ReadFileBytes(BootIni());
    Answer(DialogCall::OpenFile, QStringLiteral("/pictures/背景 1.png"));
    ui.按钮2->click();
    EXPECT_EQ(ui.编辑框3->text(), QStringLiteral("/pictures/背景 1.png"));
    Answer(DialogCall::OpenFile, QString(), false);
    ui.按钮2->click();
    EXPECT_EQ(ui.编辑框3->text(), QStringLiteral("/pictures/背景 1.png"));
    ui.按钮3->click();
    EXPECT_TRUE(ui.编辑框3->text().isEmpty());
    // Comparing the whole file shows that no key was written at all, under whatever name.
    EXPECT_EQ(ReadFileBytes(BootIni()), before);
}

TEST_F(SettingsHandlersTest, PaperSizeList)
{
    MainControls& ui = MainUi();
    Pick(ui.组合框4, 2);
    EXPECT_TRUE(ui.编辑框4->isEnabled());
    EXPECT_TRUE(ui.编辑框5->isEnabled());
    // Switching to the free size keeps the numbers already shown as a starting point.
    EXPECT_EQ(ui.编辑框4->text(), QStringLiteral("210"));
    ui.编辑框4->setText(QStringLiteral("100"));
    Pick(ui.组合框4, 1);
    // The typed 100 gives way to the fixed size of the chosen entry, 297 by 420, which is A3.
    // Entry 0 is A4, 210 by 297.
    EXPECT_EQ(ui.编辑框4->text(), QStringLiteral("297"));
    EXPECT_EQ(ui.编辑框5->text(), QStringLiteral("420"));
    EXPECT_FALSE(ui.编辑框4->isEnabled());
    EXPECT_FALSE(ui.编辑框5->isEnabled());
    Pick(ui.组合框4, 0);
    EXPECT_EQ(ui.编辑框4->text(), QStringLiteral("210"));
    EXPECT_EQ(ui.编辑框5->text(), QStringLiteral("297"));
}

TEST_F(SettingsHandlersTest, SharingTickWaitsForTheNextStart)
{
    MainUi().共享扫描仪->trigger();
    // The title still says that sharing is not running, although the tick is set and stored.
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("Pelora V4.0 共享未启动"));
}

TEST_F(SettingsHandlersTest, EverySettingSurvivesARestart)
{
    MainControls& ui = MainUi();
    ui.编辑框1->setText(QStringLiteral("200"));
    Pick(ui.组合框3, 1);
    ui.滑块条1->setValue(6);
    ui.选择框4->click();
    PickTransparentColour(QColor(0x00, 0xFF, 0x00));
    ui.提示界面->trigger();
    ui.共享扫描仪->trigger();
    Answer(DialogCall::Folder, File(QStringLiteral("out")));
    ui.按钮5->click();
    Answer(DialogCall::Input, QStringLiteral("42"));
    ui.色差值->trigger();
    // Comes last on purpose: the 0 it stores replaces the 200 typed above, and the restarted
    // window has to show that 0.
    Pick(ui.组合框2, 1);  // also stores 分辨率 = "0"

    Restart();
    // The controls are fetched again because the restart builds the window anew.
    MainControls& again = MainUi();
    EXPECT_EQ(again.编辑框1->text(), QStringLiteral("0"));
    EXPECT_EQ(again.组合框2->currentIndex(), 1);
    EXPECT_EQ(again.组合框3->currentIndex(), 1);
    EXPECT_EQ(again.滑块条1->value(), 6);
    EXPECT_EQ(again.标签9->text(), QStringLiteral("6"));
    EXPECT_TRUE(again.选择框4->isChecked());
    EXPECT_TRUE(again.颜色选择器1->isEnabled());
    // Pure green has the same number in either byte order, so this checks that the colour was
    // kept, not how its bytes are arranged.
    EXPECT_EQ(again.颜色选择器1->Colour(), 0x0000FF00);
    EXPECT_TRUE(again.提示界面->isChecked());
    EXPECT_TRUE(again.共享扫描仪->isChecked());
    EXPECT_EQ(again.编辑框2->text(), File(QStringLiteral("out")));
    EXPECT_EQ(ColourTolerance, 42);
}

TEST_F(SettingsHandlersTest, CloseMenuEndsTheWindow)
{
    window_->show();
    MainUi().关闭->trigger();
    EXPECT_FALSE(window_->isVisible());
}
