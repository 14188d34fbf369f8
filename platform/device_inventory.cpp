/*
 * Gathers printers, scanners and otherwise unmatched USB devices into one listing text.
 * StartDeviceInventory reads the printers on the calling thread, then a worker queries the
 * scanners, compares the sysfs USB entries with both lists, formats the text and posts it to the
 * application object's thread. The mutex guards the worker handle, while the running flag and the
 * generation are atomics because they are also read or written without it. A started worker has to
 * be joined, by the next start or by StopDeviceInventory, before the process exits, since
 * destroying a joinable std::thread terminates the program.
 */
#include "platform/device_inventory.h"

#include "platform/sane_session.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QPrinterInfo>
#include <QSet>

#include <atomic>
#include <mutex>
#include <thread>

namespace {
DeviceInventorySources& TestSources()
{
    static DeviceInventorySources sources;
    return sources;
}

QList<InventoryDevice> CupsPrinters()
{
    QList<InventoryDevice> out;
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters())
        out.append({info.printerName(), info.description().isEmpty() ? info.printerName() : info.description()});
    return out;
}

QList<InventoryDevice> SaneScanners()
{
    // A named object, so it lives until the return and spans the SaneLocalDevices call.
    const SaneSession session;
    QList<InventoryDevice> out;
    for (const QString& name : SaneLocalDevices()) out.append({name, name});
    return out;
}

// Fills each empty member on its own, so a test can replace one source and keep the other
// defaults. The result is a copy, which the worker can use without touching the shared static.
DeviceInventorySources EffectiveSources()
{
    DeviceInventorySources s = TestSources();
    if (!s.printers) s.printers = CupsPrinters;
    if (!s.scanners) s.scanners = SaneScanners;
    if (s.sysfsRoot.isEmpty()) s.sysfsRoot = QStringLiteral("/sys");
    return s;
}

// sysfs attribute files are small; a missing one reads as empty.
QString Attribute(const QString& dir, const char* name)
{
    QFile f(dir + QLatin1Char('/') + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly)) return {};
    // sysfs values end in a newline; without the trim, comparisons such as the class with "07"
    // would fail.
    return QString::fromUtf8(f.read(256)).trimmed();
}

// Names compared loosely: CUPS queues write blanks as underscores.
QString Loose(const QString& text)
{
    QString t = text.toLower();
    // "Front_Desk-2" and "front desk  2" both become "front desk 2".
    t.replace(QLatin1Char('_'), QLatin1Char(' ')).replace(QLatin1Char('-'), QLatin1Char(' '));
    return t.simplified();
}

bool NamedLike(const QList<InventoryDevice>& devices, const QString& name)
{
    const QString wanted = Loose(name);
    // An empty name would otherwise match any device whose name or identity is empty too.
    if (wanted.isEmpty()) return false;
    for (const InventoryDevice& d : devices)
        if (Loose(d.name) == wanted || Loose(d.identity) == wanted) return true;
    return false;
}

struct UsbDevice {
    QString entry;  // the sysfs entry, e.g. "1-2"
    QString name;
    QString vendorProduct;  // "VID_04A9&PID_1234"
    QString busDev;         // "libusb:001:004", as SANE names USB devices
    bool printer = false;
    bool image = false;
};

QString UsbName(const QString& dir, const QString& vendorProduct)
{
    const QString maker = Attribute(dir, "manufacturer");
    const QString product = Attribute(dir, "product");
    if (product.isEmpty()) return maker.isEmpty() ? QStringLiteral("USB ") + vendorProduct : maker;
    // Maker "Acme" with product "Acme Jet" gives "Acme Jet", not "Acme Acme Jet"; with product
    // "Jet" it also gives "Acme Jet".
    if (maker.isEmpty() || product.startsWith(maker, Qt::CaseInsensitive)) return product;
    return maker + QLatin1Char(' ') + product;
}

QList<UsbDevice> UsbDevices(const QString& sysfsRoot)
{
    const QDir dir(sysfsRoot + QStringLiteral("/bus/usb/devices"));
    const QStringList entries = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    QList<UsbDevice> devices;
    for (const QString& entry : entries) {
        if (entry.contains(QLatin1Char(':'))) continue;  // an interface
        const QString path = dir.filePath(entry);
        UsbDevice d;
        d.entry = entry;
        d.vendorProduct = QStringLiteral("VID_%1&PID_%2")
                              .arg(Attribute(path, "idVendor").toUpper(), Attribute(path, "idProduct").toUpper());
        d.name = UsbName(path, d.vendorProduct);
        // Zero-padded to three digits to match the SANE spelling: busnum 1 and devnum 4 give
        // "libusb:001:004".
        d.busDev = QStringLiteral("libusb:%1:%2")
                       .arg(Attribute(path, "busnum").toInt(), 3, 10, QLatin1Char('0'))
                       .arg(Attribute(path, "devnum").toInt(), 3, 10, QLatin1Char('0'));
        // USB class 07 is printer and 06 still image. Many devices leave the class to their
        // interfaces, so those are checked below; a multifunction device can set both flags.
        const QString deviceClass = Attribute(path, "bDeviceClass");
        d.printer = deviceClass == QLatin1String("07");
        d.image = deviceClass == QLatin1String("06");
        for (const QString& iface : entries) {
            // The colon belongs to the prefix: "1-2:" matches "1-2:1.0" but not "1-21:1.0" or
            // "1-2.1:1.0".
            if (!iface.startsWith(entry + QLatin1Char(':'))) continue;
            const QString c = Attribute(dir.filePath(iface), "bInterfaceClass");
            d.printer = d.printer || c == QLatin1String("07");
            d.image = d.image || c == QLatin1String("06");
        }
        if (d.printer || d.image) devices.append(d);
    }
    return devices;
}

// The bus address identifies the very device, so it is tried first; the loose name comparison
// covers identities that do not contain it.
bool ScannerServes(const QList<InventoryDevice>& scanners, const UsbDevice& d)
{
    for (const InventoryDevice& s : scanners)
        if (s.identity.contains(d.busDev)) return true;
    return NamedLike(scanners, d.name);
}

QString Clean(QString text, bool identity)
{
    text.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    // Each removal can join a new separator ("**=*=*", and in an identity "*=:*" or ":*=*"):
    // repeat both until the text stays as it is.
    for (QString before; before != text;) {
        before = text;
        text.remove(QLatin1String("*=*"));
        // "libusb:001:004" is listed as "libusb001004", so ScannerServes has to work on the
        // uncleaned identity.
        if (identity) text.remove(QLatin1Char(':'));
    }
    return text;
}

QString Section(const QList<InventoryDevice>& devices)
{
    QString text;
    for (const InventoryDevice& d : devices)
        text += Clean(d.identity, true) + QStringLiteral(": ") + Clean(d.name, false) + QStringLiteral("\r\n");
    // Written for an empty list as well, as "0 matching device(s) found."
    text += QString::number(devices.size()) + QStringLiteral(" matching device(s) found.\r\n");
    return text;
}

// One collection at a time; the generation drops the result of a collection that was stopped.
std::mutex g_workerMutex;
std::thread g_worker;
std::atomic<bool> g_running{false};
std::atomic<int> g_generation{0};
}  // namespace

QList<InventoryDevice> UnservedUsbDevices(const QString& sysfsRoot,
                                          const QList<InventoryDevice>& printers,
                                          const QList<InventoryDevice>& scanners)
{
    QList<InventoryDevice> out;
    for (const UsbDevice& d : UsbDevices(sysfsRoot)) {
        // The two roles are judged separately: a multifunction device whose printer has a queue
        // but whose scanner is unserved is still listed, once.
        const bool unservedPrinter = d.printer && !NamedLike(printers, d.name);
        const bool unservedImage = d.image && !ScannerServes(scanners, d);
        if (unservedPrinter || unservedImage)
            out.append({QStringLiteral("USB\\") + d.vendorProduct + QLatin1Char('\\') + d.entry, d.name});
    }
    return out;
}

QString DeviceListingText(const QList<InventoryDevice>& printers,
                          const QList<InventoryDevice>& scanners,
                          const QList<InventoryDevice>& unknown)
{
    const QString separator = QStringLiteral("*=*\r\n");
    return Section(printers) + separator + Section(scanners) + separator + Section(unknown);
}

bool StartDeviceInventory(std::function<void(const QString& listing)> done)
{
    std::lock_guard lock(g_workerMutex);
    if (g_running) return false;
    // A finished worker stays joinable, and assigning over a joinable std::thread terminates the
    // program. The worker never takes the mutex, so joining under it cannot deadlock.
    if (g_worker.joinable()) g_worker.join();
    const DeviceInventorySources sources = EffectiveSources();
    QList<InventoryDevice> printers = sources.printers();
    g_running = true;
    const int generation = g_generation;
    g_worker = std::thread([sources, printers = std::move(printers), done = std::move(done), generation] {
        const QList<InventoryDevice> scanners = sources.scanners();
        const QList<InventoryDevice> unknown = UnservedUsbDevices(sources.sysfsRoot, printers, scanners);
        const QString listing = DeviceListingText(printers, scanners, unknown);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [done, listing, generation] {
                // Compared at delivery, not at posting, so a stop also drops a listing already
                // waiting in the event queue.
                if (generation == g_generation) done(listing);
            },
            Qt::QueuedConnection);
        g_running = false;
    });
    return true;
}

void StopDeviceInventory()
{
    std::lock_guard lock(g_workerMutex);
    // Raised before the join, so a result posted during the wait is already stale.
    ++g_generation;
    // Blocks until the worker has finished its scan; nothing interrupts it.
    if (g_worker.joinable()) g_worker.join();
    g_running = false;
}

void SetDeviceInventorySourcesForTests(DeviceInventorySources sources)
{
    // Takes effect at the next start; a running collection keeps its own copy.
    TestSources() = std::move(sources);
}
