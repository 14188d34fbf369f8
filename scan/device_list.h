#pragma once

// Rebuilds 组合框1 from the scanner unit's sources, re-selecting the "默认机器" device.
void RefreshTwainSourceList();
// The refresh button "刷新".
void OnRefreshDevicesButtonClick();
// Remembers the picked device as "默认机器".
void OnMainDeviceComboSelected();
