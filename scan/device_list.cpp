/*
 * Keeps the device box in step with the scanner unit's sources and remembers the pick by its shown
 * name. The next refresh looks for that name again, so the choice survives a change in source
 * order.
 */
#include "scan/device_list.h"

#include "app/settings_keys.h"
#include "app/settings_store.h"
#include "platform/scanner.h"
#include "services/device_report.h"
#include "share/lan_search.h"
#include "ui/main_ui.h"

void RefreshTwainSourceList()
{
    MainControls& ui = MainUi();
    ScannerDevice& device = *ui.数码设备1;
    device.RefreshSources();
    ui.组合框1->clear();
    const QString wanted = ReadSetting(SettingKey::DefaultDevice);
    int chosen = -1;
    const int n = device.SourceCount();
    for (int i = 0; i < n; ++i) {
        device.SetCurrentSource(i);
        // The item's value is the source index, which ReadLocalScanSetup later reads back as the
        // source to select.
        ui.组合框1->addItem(device.CurrentSourceName(), i);
        // The last of several equal names wins.
        if (device.CurrentSourceName() == wanted) chosen = i;
    }
    // addItem already makes the first entry current; only a match moves it.
    if (chosen >= 0) ui.组合框1->setCurrentIndex(chosen);
}

void OnRefreshDevicesButtonClick()
{
    RefreshTwainSourceList();
    if (MainUi().搜索共享扫描仪->isChecked()) SearchAndListSharedScanners();
    if (MainUi().组合框1 && MainUi().组合框1->count() == 0) DetectDevicesAndReport();
}

void OnMainDeviceComboSelected()
{
    WriteSetting(SettingKey::DefaultDevice, MainUi().组合框1->currentText());
}
