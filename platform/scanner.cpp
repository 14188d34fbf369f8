/*
 * Runs scans on an open SANE device for the window thread. A caller refreshes the source list,
 * opens a source by index, sets options on the handle and calls Acquire, which starts a reader
 * thread. The reader fetches pages and posts each result back as a queued call, and Deliver turns
 * these into signals on the owner's thread. The busy flag belongs to the window thread and makes
 * the setters do nothing during a read; the atomic cancel flag is how that thread asks the reader
 * to stop. SaneMutex() is not recursive, so it is held only around helpers that expect it.
 */
#include "platform/scanner.h"

#include "platform/backend_threads.h"
#include "platform/sane_options.h"
#include "platform/sane_options_dialog.h"
#include "platform/sane_reader.h"
#include "platform/sane_session.h"

#include <QApplication>
#include <QEvent>

#include <sane/saneopts.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr double kMmPerInch = 25.4;

// Filled by the constructor and emptied by the destructor without a lock, so devices must be
// created, destroyed and stopped on one thread.
std::vector<ScannerDevice*>& LiveScanners()
{
    static std::vector<ScannerDevice*> scanners;
    return scanners;
}

bool IsFeederEntry(const QString& entry)
{
    return entry.contains(QLatin1String("adf"), Qt::CaseInsensitive) ||
           entry.contains(QLatin1String("automatic document feeder"), Qt::CaseInsensitive);
}

// The first mode whose name contains one of the words.
QString FindMode(const QStringList& modes, std::initializer_list<const char*> words)
{
    // The device's order decides, not the order of the words: modes "Binary", "Lineart" searched
    // for lineart, binary give "Binary".
    for (const QString& m : modes)
        for (const char* w : words)
            if (m.contains(QLatin1String(w), Qt::CaseInsensitive)) return m;
    return {};
}

// The device's resolution in dpi, 0 when it has none; the caller holds the lock.
int DeviceResolution(SANE_Handle handle)
{
    const auto dpi = SaneNumber(handle, SANE_NAME_SCAN_RESOLUTION);
    return dpi ? static_cast<int>(std::lround(*dpi)) : 0;
}

}  // namespace

struct ScannerDevice::Impl {
    explicit Impl(ScannerDevice* owner) : owner(owner) {}

    // Reader thread: pages until the acquisition ends; everything it learns is posted.
    void Read(SANE_Handle handle, bool feeder)
    {
        BackendThreads::NameCallingThread();
        // A feeder run with three sheets posts three pages with last false, then an empty final
        // post with NoDocuments and pages 3.
        for (int pages = 0;;) {
            SanePage page;
            const SanePageResult result = ReadSanePage(handle, cancel, &page);
            // ReadSanePage has already cancelled the scan on the device for every result but Page.
            if (result != SanePageResult::Page) {
                Post({}, 0, 0, true, result == SanePageResult::NoDocuments ? NoDocuments
                                     : result == SanePageResult::Cancelled ? Cancelled
                                                                           : Failed, pages);
                return;
            }
            ++pages;
            // After a good page the scan is still open on the device, so ending here needs the
            // cancel. A page that was complete when the user cancelled is still delivered, with
            // status Cancelled.
            if (!feeder || cancel) {
                CancelSaneScan(handle);
                Post(page.picture, page.width, page.height, true, cancel ? Cancelled : Finished, pages);
                return;
            }
            Post(page.picture, page.width, page.height, false, Finished, pages);
        }
    }

    // The lambda holds its own reference to the bytes, so the reader's page may go out of scope
    // before the window thread gets to it.
    void Post(const QByteArray& bytes, int w, int h, bool last, int status, int pages)
    {
        ScannerDevice* self = owner;
        QMetaObject::invokeMethod(
            owner, [self, bytes, w, h, last, status, pages] { self->d_->Deliver(bytes, w, h, last, status, pages); },
            Qt::QueuedConnection);
    }

    // Window thread. The reader has posted its last word before this runs, so the join is short.
    void Deliver(const QByteArray& bytes, int w, int h, bool last, int status, int pages)
    {
        // Joining and clearing busy come before the signals, so a slot already finds the device
        // idle and its setters working.
        if (last) {
            if (reader.joinable()) reader.join();
            busy = false;
        }
        if (!bytes.isEmpty()) Q_EMIT owner->imageAcquired(bytes, w, h);
        if (last) Q_EMIT owner->acquisitionEnded(status, pages);
    }

    // Blocks until the reader has ended, and no acquisitionEnded follows. The posted calls are
    // removed only after the join, because the reader may still post while it finishes; this drops
    // any other queued call to the owner too.
    void Stop()
    {
        cancel = true;
        if (reader.joinable()) reader.join();
        QApplication::removePostedEvents(owner, QEvent::MetaCall);
        busy = false;
    }

    // Setters leave a running read alone.
    SANE_Handle Idle() const { return busy ? nullptr : handle; }

    ScannerDevice* owner;
    SaneSession session;
    QStringList sources;
    // Index into sources, -1 for none. It is independent of the open handle: changing it opens
    // nothing.
    int current = -1;
    SANE_Handle handle = nullptr;
    QString openName;
    // Also true while the options dialog is open, when no reader exists.
    bool busy = false;
    int readResolution = 0;  // what the running read was started with
    bool dialogCancelled = false;
    std::atomic<bool> cancel{false};
    // Joinable from Acquire until Deliver or Stop joins it.
    std::jthread reader;
};

ScannerDevice::ScannerDevice(QObject* parent) : QObject(parent), d_(new Impl(this))
{
    LiveScanners().push_back(this);
}

ScannerDevice::~ScannerDevice()
{
    auto& live = LiveScanners();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    d_->Stop();
    // The stopped reader has cancelled the scan and waited for the backend's threads; one that
    // still runs would go on using the handle, so it stays open until the process ends.
    if (d_->handle && !BackendThreads::AnyAlive()) {
        std::lock_guard lock(SaneMutex());
        sane_close(d_->handle);
    }
    // Runs after the lock above is released, since the session's destructor takes SaneMutex()
    // itself, and after sane_close, since it may call sane_exit.
    delete d_;
}

void ScannerDevice::StopAllReaders()
{
    for (ScannerDevice* s : LiveScanners()) s->d_->Stop();
}

void ScannerDevice::SetOptionsDialogResponderForTests(std::function<bool(QDialog&)> responder)
{
    SetSaneOptionsDialogResponder(std::move(responder));
}

void ScannerDevice::RefreshSources()
{
    d_->sources = d_->session.Ok() ? SaneLocalDevices() : QStringList();
    // The selection is kept by index, not by name: index 2 survives a refresh that finds three
    // devices and becomes -1 when only two are left.
    if (d_->current >= d_->sources.size()) d_->current = -1;
}

int ScannerDevice::SourceCount() const { return static_cast<int>(d_->sources.size()); }

QString ScannerDevice::SourceName(int index) const { return d_->sources.value(index); }

void ScannerDevice::SetCurrentSource(int index) { d_->current = index; }

int ScannerDevice::CurrentSource() const { return d_->current; }

QString ScannerDevice::CurrentSourceName() const { return d_->sources.value(d_->current); }

bool ScannerDevice::SelectSource(int index, bool)
{
    if (index < 0 || index >= d_->sources.size()) return false;
    const QString name = d_->sources.at(index);
    // Selecting the device that is already open succeeds even during a read and keeps its options.
    if (d_->handle && d_->openName == name) return true;
    if (d_->busy) return false;
    std::lock_guard lock(SaneMutex());
    if (d_->handle) sane_close(d_->handle);
    // Cleared before the new open, so a failed sane_open leaves no device selected instead of a
    // closed handle.
    d_->handle = nullptr;
    d_->openName.clear();
    SANE_Handle handle = nullptr;
    if (sane_open(name.toUtf8().constData(), &handle) != SANE_STATUS_GOOD) return false;
    d_->handle = handle;
    d_->openName = name;
    return true;
}

void ScannerDevice::SetResolution(int xDpi, int yDpi)
{
    SANE_Handle h = d_->Idle();
    if (!h || xDpi <= 0) return;
    std::lock_guard lock(SaneMutex());
    // The value is fitted to the device: 310 on one that offers 300 and 600 becomes 300, and an
    // equal yDpi of 310 then follows as 300.
    SetSaneNumber(h, SANE_NAME_SCAN_RESOLUTION, xDpi);
    if (yDpi <= 0) return;
    // A separate vertical resolution (where the device has one) may hold an older value; equal
    // resolutions follow the first as the device took it.
    const auto x = SaneNumber(h, SANE_NAME_SCAN_RESOLUTION);
    SetSaneNumber(h, SANE_NAME_SCAN_Y_RESOLUTION, yDpi == xDpi && x ? *x : yDpi);
}

int ScannerDevice::Resolution() const
{
    if (!d_->handle) return 0;
    // A scanning device may refuse to report its options.
    if (d_->reader.joinable()) return d_->readResolution;
    std::lock_guard lock(SaneMutex());
    return DeviceResolution(d_->handle);
}

void ScannerDevice::SetFrame(double leftIn, double topIn, double widthIn, double heightIn)
{
    SANE_Handle h = d_->Idle();
    if (!h) return;
    std::lock_guard lock(SaneMutex());
    SetSaneNumber(h, SANE_NAME_SCAN_TL_X, leftIn * kMmPerInch);
    SetSaneNumber(h, SANE_NAME_SCAN_TL_Y, topIn * kMmPerInch);
    // The far corner, not a size: left 1 and width 8 inches give 25.4 and 228.6 mm.
    SetSaneNumber(h, SANE_NAME_SCAN_BR_X, (leftIn + widthIn) * kMmPerInch);
    SetSaneNumber(h, SANE_NAME_SCAN_BR_Y, (topIn + heightIn) * kMmPerInch);
}

// Type 0 is black and white, 1 grey, 2 colour; others are ignored. A real line-art mode leaves the
// bit depth alone, grey and colour ask for 8 bits.
void ScannerDevice::SetPixelType(int type)
{
    SANE_Handle h = d_->Idle();
    if (!h || type < 0 || type > 2) return;
    std::lock_guard lock(SaneMutex());
    const QStringList modes = SaneStringChoices(h, SANE_NAME_SCAN_MODE);
    QString mode = type == 2 ? FindMode(modes, {"color", "colour"})
                 : type == 1 ? FindMode(modes, {"gray", "grey"})
                             : FindMode(modes, {"lineart", "binary"});
    // Without a line-art mode, black and white is one-bit grey.
    const bool oneBitGrey = type == 0 && mode.isEmpty();
    if (oneBitGrey) mode = FindMode(modes, {"gray", "grey"});
    if (!mode.isEmpty()) SetSaneString(h, SANE_NAME_SCAN_MODE, mode);
    if (oneBitGrey || type > 0) SetSaneNumber(h, SANE_NAME_BIT_DEPTH, oneBitGrey ? 1 : 8);
}

void ScannerDevice::SetFeeder(bool on)
{
    SANE_Handle h = d_->Idle();
    if (!h) return;
    std::lock_guard lock(SaneMutex());
    const QStringList sources = SaneStringChoices(h, SANE_NAME_SCAN_SOURCE);
    // Takes the first entry of the wanted kind: from "Flatbed", "ADF Front", "ADF Duplex", on
    // picks "ADF Front" and off picks "Flatbed". Without a match the source stays as it is.
    for (const QString& s : sources)
        if (IsFeederEntry(s) == on) {
            SetSaneString(h, SANE_NAME_SCAN_SOURCE, s);
            return;
        }
}

bool ScannerDevice::HasFeeder() const
{
    if (!d_->handle) return false;
    std::lock_guard lock(SaneMutex());
    const QStringList sources = SaneStringChoices(d_->handle, SANE_NAME_SCAN_SOURCE);
    return std::any_of(sources.begin(), sources.end(), IsFeederEntry);
}

// True means only that the reader has started; pages and the outcome arrive by signal. After false
// no acquisitionEnded follows.
bool ScannerDevice::Acquire(bool showUi, bool wholeFeeder)
{
    if (d_->busy || !d_->handle) return false;
    d_->dialogCancelled = false;
    if (showUi) {
        // The dialog runs its own event loop; meanwhile the device counts as busy, and a Cancel()
        // that comes then counts as the dialog's Cancel.
        d_->busy = true;
        // A cancel left over from an earlier run would otherwise turn the dialog's OK into a
        // Cancel.
        d_->cancel = false;
        const bool ok = RunSaneOptionsDialog(d_->handle, d_->openName, QApplication::activeWindow());
        d_->busy = false;
        if (!ok || d_->cancel) {
            d_->dialogCancelled = true;
            return false;
        }
    }
    bool feeder;
    {
        std::lock_guard lock(SaneMutex());
        // Read after the dialog, where the user may have changed the source or the resolution.
        const auto source = SaneString(d_->handle, SANE_NAME_SCAN_SOURCE);
        // Only a feeder run reads on after the first page.
        feeder = wholeFeeder && source && IsFeederEntry(*source);
        d_->readResolution = DeviceResolution(d_->handle);
    }
    if (d_->reader.joinable()) d_->reader.join();
    d_->busy = true;
    d_->cancel = false;
    // The raw pointer and handle stay valid for the thread: the destructor stops the reader before
    // it frees them, and SelectSource refuses to switch devices while busy.
    d_->reader = std::jthread([impl = d_, handle = d_->handle, feeder] { impl->Read(handle, feeder); });
    return true;
}

// Only asks and returns at once; the device stays busy until the reader notices the flag between
// reads and its final post is delivered.
void ScannerDevice::Cancel()
{
    if (d_->busy) d_->cancel = true;
}

bool ScannerDevice::Busy() const { return d_->busy; }

// Tells a cancelled dialog from the other reasons for Acquire to return false.
bool ScannerDevice::DialogCancelled() const { return d_->dialogCancelled; }
