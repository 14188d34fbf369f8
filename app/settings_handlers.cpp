/*
 * Carries changes in the main window's controls into the settings file and into the controls that
 * depend on them. Most handlers read the new state from the control, store it as text and then
 * adjust related controls. The result of WriteSetting is not used here, so a control keeps its new
 * state even when the file refuses it.
 */
#include "app/settings_handlers.h"

#include "app/globals.h"
#include "app/settings_keys.h"
#include "app/settings_store.h"
#include "platform/colour_picker.h"
#include "platform/dialogs.h"
#include "ui/main_ui.h"

namespace {
QString SwitchText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Flips a switch item's tick; returns the new state.
bool ToggleTick(QAction* item)
{
    item->setChecked(!item->isChecked());
    return item->isChecked();
}
}  // namespace

void OnMainCloseMenuSelected()
{
    MainUi().window->close();
}

void OnMainResolutionEditChanged()
{
    // Runs for text set by code as well as typed text, which the colour mode handler relies on.
    WriteSetting(SettingKey::Resolution, MainUi().编辑框1->text());
}

void OnMainColourToleranceMenuSelected()
{
    QString typed;
    // A false answer leaves both the stored text and the running value as they were.
    if (!AskText(QStringLiteral("请输入图像处理的允许色差值"), QStringLiteral("设置色差值"),
                 ReadSetting(SettingKey::ColourTolerance), &typed, true))
        return;
    WriteSetting(SettingKey::ColourTolerance, typed);
    // The file keeps the text as typed, while the running program uses the number taken from it.
    ColourTolerance = LeadingInt(typed);
}

void OnMainColourModeSelected()
{
    MainControls& ui = MainUi();
    WriteSetting(SettingKey::ColourMode, QString::number(ui.组合框2->currentIndex()));
    ui.编辑框1->setEnabled(true);
    // The stored value is the list index, but the lock depends on the entry's own data. The
    // isValid test matters because an empty QVariant converts to 0 and would pass for pixel type
    // 0.
    const QVariant pixelType = ui.组合框2->currentData();
    if (pixelType.isValid() && (pixelType.toInt() == 0 || pixelType.toInt() == 1)) {
        // A content change: its own handler stores the "0".
        ui.编辑框1->setText(QStringLiteral("0"));
        ui.编辑框1->setEnabled(false);
    }
}

void OnMainPictureFormatSelected()
{
    MainControls& ui = MainUi();
    WriteSetting(SettingKey::PictureFormat, QString::number(ui.组合框3->currentIndex()));
    const QVariant format = ui.组合框3->currentData();
    // The quality slider works only for the format whose data is 0; an entry without data disables
    // it.
    ui.滑块条1->setEnabled(format.isValid() && format.toInt() == 0);
}

void OnMainQualitySliderChanged()
{
    MainControls& ui = MainUi();
    ui.标签9->setText(QString::number(ui.滑块条1->value()));
    // Stores the label's text, so the file and the display agree.
    WriteSetting(SettingKey::JpgQuality, ui.标签9->text());
}

void OnMainOverlayCheckBoxClick()
{
    MainControls& ui = MainUi();
    const bool on = ui.选择框4->isChecked();
    ui.颜色选择器1->setEnabled(on);
    WriteSetting(SettingKey::Overlay, SwitchText(on));
}

void OnTransparentColourChanged()
{
    WriteSetting(SettingKey::TransparentColour, QString::number(MainUi().颜色选择器1->Colour()));
}

void OnMainPromptUiMenuSelected()
{
    WriteSetting(SettingKey::PromptUi, SwitchText(ToggleTick(MainUi().提示界面)));
}

void OnMainShareScannerMenuSelected()
{
    // Takes effect at the next start: the endpoints are started only by the start-up.
    WriteSetting(SettingKey::Share, SwitchText(ToggleTick(MainUi().共享扫描仪)));
}

void OnMainChooseSaveFolderButtonClick()
{
    MainControls& ui = MainUi();
    const QString folder = ChooseFolder(QStringLiteral("选择保存目录"), ui.编辑框2->text());
    // An empty result changes neither the edit nor the stored folder.
    if (folder.isEmpty()) return;
    // A folder the settings file cannot hold would be gone after a restart.
    if (!SettingCanBeStored(folder)) {
        ShowMessage(QStringLiteral("保存目录名称无法保存,请选择其他目录"), MbError);
        return;
    }
    ui.编辑框2->setText(folder);
    WriteSetting(SettingKey::SaveFolder, folder);
}

void OnMainChooseBackgroundButtonClick()
{
    const QString file = ChooseOpenFile(QStringLiteral("加入背景"), PictureFileFilter());
    // Only the edit receives the path; unlike the save folder, it is not written to the settings
    // here.
    if (!file.isEmpty()) MainUi().编辑框3->setText(file);
}

void OnMainClearBackgroundButtonClick()
{
    MainUi().编辑框3->clear();
}
