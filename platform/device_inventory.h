#pragma once
// The in-process device inventory: the printers, scanners (imaging devices) and unknown devices
// of this machine as one listing text of three sections, separated by lines beginning "*=*",
// each device a line "identity: name" ended by CR LF. Printers are read on the calling (window)
// thread; scanners and the USB devices under the sysfs root are collected on a worker thread,
// and the finished listing reaches the window thread as a queued call. No file is written and
// nothing is run.
#include <QList>
#include <QString>

#include <functional>

struct InventoryDevice {
    QString identity;  // a stable device id, e.g. the SANE device name or the CUPS queue
    QString name;      // what the user knows the device by
};

struct DeviceInventorySources {
    // Called on the window thread. Default: the CUPS printers Qt knows.
    std::function<QList<InventoryDevice>()> printers;
    // Called on the worker thread. Default: the local SANE devices.
    std::function<QList<InventoryDevice>()> scanners;
    // The folder holding bus/usb/devices. Default: "/sys".
    QString sysfsRoot;
};

// The USB devices under root (bus/usb/devices) with a printer or still-image interface that
// none of the printers or scanners given serves.
QList<InventoryDevice> UnservedUsbDevices(const QString& sysfsRoot,
                                          const QList<InventoryDevice>& printers,
                                          const QList<InventoryDevice>& scanners);

// The listing text of three sections: printers, scanners, unknown devices. Names lose CR, LF and
// "*=*"; identities lose those and ":" as well, so the first colon of a line ends the identity.
QString DeviceListingText(const QList<InventoryDevice>& printers,
                          const QList<InventoryDevice>& scanners,
                          const QList<InventoryDevice>& unknown);

// Starts a collection; done(listing) runs later on the window thread, queued. False (and done
// never runs) while an earlier collection is still running.
bool StartDeviceInventory(std::function<void(const QString& listing)> done);
// Joins a running collection; its result is then dropped. The entry runs it before exit.
void StopDeviceInventory();

// Test seam: sources replacing the defaults (members left empty keep their default).
void SetDeviceInventorySourcesForTests(DeviceInventorySources sources);
