/*
 * Creates the scanner and printer units, stores them in the shared controls struct and connects
 * the device list, feeder modes and scanner signals to their handlers. The units must exist before
 * the connections that use them, so the creation comes first.
 */
#include "platform/printer.h"
#include "platform/scanner.h"
#include "scan/acquisition_end.h"
#include "scan/device_list.h"
#include "scan/feeder_scan.h"
#include "scan/picture_arrival.h"
#include "ui/bindings.h"
#include "ui/main_ui.h"

void BindScanEvents(MainControls& ui)
{
    ui.数码设备1 = new ScannerDevice(ui.window);
    ui.数码设备1->setObjectName(QStringLiteral("数码设备1"));
    // Made without a parent, so nothing in the object tree frees it; the window's destroyed signal
    // does. The lambda keeps its own copy of the pointer and does not depend on what ui holds by
    // then.
    ui.打印机1 = new PrinterDevice;
    QObject::connect(ui.window, &QObject::destroyed, [printer = ui.打印机1] { delete printer; });

    QObject::connect(ui.按钮1, &QPushButton::clicked, ui.window, [] { OnRefreshDevicesButtonClick(); });
    QObject::connect(ui.组合框1, &QComboBox::activated, ui.window, [](int) { OnMainDeviceComboSelected(); });
    QObject::connect(ui.数码设备1, &ScannerDevice::imageAcquired, ui.window,
                     [](const QByteArray& picture, int width, int height) {
                         OnTwainImageAcquired(picture, width, height);
                     });
    QObject::connect(ui.输稿器模式1, &QAction::triggered, ui.输稿器模式1, [] { OnMainFeederMode1MenuSelected(); });
    QObject::connect(ui.输稿器模式2, &QAction::triggered, ui.输稿器模式2, [] { OnMainFeederMode2MenuSelected(); });
    QObject::connect(ui.数码设备1, &ScannerDevice::acquisitionEnded, ui.window,
                     [](int status, int pages) { OnTwainAcquisitionEnded(status, pages); });
}
