#include "app/main_toolbar.h"

#include "app/debug_log.h"
#include "app/globals.h"
#include "app/settings_store.h"
#include "picture/saving.h"
#include "picture/split_window.h"
#include "platform/dialogs.h"
#include "platform/scanner.h"
#include "platform/shell.h"
#include "scan/continuous_id_scan.h"
#include "scan/feeder_scan.h"
#include "scan/scan_start.h"
#include "services/long_picture.h"
#include "ui/main_ui.h"

namespace {

// Opens one of the maker's pages; their addresses are settings, empty until set.
void OpenMakerPage(const char* settingKey)
{
    const QString address = ReadSetting(QString::fromUtf8(settingKey));
    if (address.isEmpty()) {
        ShowMessage(QStringLiteral("未设置网址"), MbInfo);
        return;
    }
    OpenWebAddress(address);
}

// The buttons that need no device. False for every other position.
bool ServeWithoutDevice(int position)
{
    switch (position) {
    case 6: OpenSplitPictureWindow(); return true;
    case 8: OpenLongPictureModule(); return true;
    case 7: OpenSaveFolder(); return true;
    case 10: OpenMakerPage("商城网址"); return true;
    case 12: OpenMakerPage("帮助网址"); return true;
    case 13: OpenMakerPage("客服网址"); return true;
    case 14: OpenMakerPage("识字网址"); return true;
    default: return false;
    }
}

bool ScanIsUnderWay()
{
    const MainControls& ui = MainUi();
    // A remote requester's scan counts until its serve has sent the last reply, a feeder run
    // until its last page is saved.
    return (ui.数码设备1 && ui.数码设备1->Busy()) || PicturePending == 1 || IdCopySecondSide == 1 ||
           ServingRemoteScan == 1 || ScannerState == QLatin1String("2") || FeederRunInProgress();
}

void StartNormalScan()
{
    // Read once: a tick changed while the scan runs must not pair a save with no pending flag.
    const bool autoSave = MainUi().普通扫描自动保存->isChecked();
    if (autoSave) {
        PicturePending = 1;
        QuietSave = 0;
    }
    StartScan();
    if (autoSave) {
        SaveScannedPicture();
        QuietSave = 0;
    }
}

}  // namespace

void OnMainToolbarButtonClick(int position)
{
    if (ServeWithoutDevice(position)) return;
    if (position != 0 && position != 1 && position != 2 && position != 4 && position != 5) return;
    if (MainUi().组合框1->currentText().isEmpty()) {
        ShowMessage(QStringLiteral("请先 【刷新】 设备，并选择设备"), MbError);
        return;
    }
    // One scan at a time: a press while a page or a second side is awaited, or while a feeder run
    // still saves its pages, would take its place.
    if (ScanIsUnderWay()) return;
    WriteLogLine(QStringLiteral("   操作按键 【 ") + QString::number(position) + QStringLiteral(" 】"));
    // The flags of a copy whose scan never came must not steer this scan.
    CopyPrintPending = 0;
    IdCopyFirstSide = 0;
    if (position == 0) {
        StartNormalScan();
        return;
    }
    Beep();
    switch (position) {
    case 1: StartCopy(); break;
    case 2:
        MainUi().画板1->Clear();
        StartIdCardCopy();
        break;
    case 4:
    case 5:
        // Both modes drive the local scanner unit directly.
        if (MainUi().组合框1->currentData().toInt() >= 100) {
            ShowMessage(QStringLiteral("请选择本机扫描设备"), MbError);
            break;
        }
        if (position == 4)
            RunFeederScan();
        else
            RunContinuousIdCardScan();
        break;
    default: break;
    }
}

void StartCopy()
{
    CopyPrintPending = 1;
    StartScan();
}

void StartIdCardCopy()
{
    IdCopyFirstSide = 1;
    StartScan();
}
