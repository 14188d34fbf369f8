#pragma once
// The device detection report: which printers, scanners and devices without a driver this
// machine knows, from the device inventory's listing.
#include <QString>
#include <QStringList>

struct DetectedDeviceNames {
    QStringList printers;
    QStringList scanners;
    QStringList unknown;
};

// Splits a listing into its three sections and reads the device names of each.
DetectedDeviceNames ParseDeviceListing(const QString& listing);
// The text of the report's message box.
QString DeviceReportText(const DetectedDeviceNames& names);

// Collects the inventory, waits for it (at most 10 x 1000 ms, the window staying alive) and shows
// the report. A second request while one runs is ignored.
void DetectDevicesAndReport();
// The menu item "检测".
void OnMainDetectMenuSelected();
