#pragma once
// The scanner unit over SANE: source list, selection, resolution, frame, pixel type, feeder and
// acquisition. Pages are read on a worker thread and reach the window thread as the queued
// imageAcquired signal carrying 24-bit picture bytes, never inside Acquire(). Every member is
// for the window thread. While a read runs, the setters and a change of device are ignored.
#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QDialog;

class ScannerDevice : public QObject {
    Q_OBJECT
public:
    // How an acquisition ended (acquisitionEnded).
    enum EndStatus { Finished = 0, NoDocuments = 1, Cancelled = 2, Failed = 3 };

    explicit ScannerDevice(QObject* parent = nullptr);
    ~ScannerDevice() override;  // cancels and joins the reader

    // Source list (sane_get_devices); positions count from 0.
    void RefreshSources();
    int SourceCount() const;
    QString SourceName(int index) const;
    void SetCurrentSource(int index);
    int CurrentSource() const;
    QString CurrentSourceName() const;

    // Opens source index; the flag (always false in the program) would show a chooser.
    bool SelectSource(int index, bool showDialog = false);
    // Both resolutions in dpi; 0 leaves the device default, and equal ones stay equal when the
    // device rounds the first. Resolution() reads it back.
    void SetResolution(int xDpi, int yDpi);
    int Resolution() const;
    // Frame in inches; clamped to the device's range.
    void SetFrame(double leftIn, double topIn, double widthIn, double heightIn);
    // 2 colour, 1 grey, 0 black-and-white.
    void SetPixelType(int type);
    // Feeder on: the device's ADF source; end of paper ends the acquisition with NoDocuments.
    void SetFeeder(bool on);
    bool HasFeeder() const;

    // Starts reading pages on the worker thread; showUi first shows the device's options dialog
    // (Cancel there, or a Cancel() while it is open, starts nothing and returns false, with no
    // signal; DialogCancelled() then tells). Ignored (false) while a read runs or nothing is
    // selected. With wholeFeeder and the device's source on its feeder (set here or in the
    // dialog), pages keep coming until the feeder is empty (NoDocuments); otherwise one page,
    // then Finished.
    bool Acquire(bool showUi, bool wholeFeeder = false);
    // True when the last Acquire was refused because the user cancelled the options dialog.
    bool DialogCancelled() const;
    // Ends a running read after its current SANE call: acquisitionEnded(Cancelled).
    void Cancel();
    bool Busy() const;

    // Cancels and joins the readers of every scanner; the entry runs it before globals go.
    static void StopAllReaders();
    // Test seam for the options dialog (see RunSaneOptionsDialog): the responder gets the filled
    // dialog and returns true for OK, false for Cancel. nullptr shows the real dialog.
    static void SetOptionsDialogResponderForTests(std::function<bool(QDialog&)> responder);

Q_SIGNALS:
    // Queued from the reader. The reader is done before the last page is emitted, so a handler
    // may start the next acquisition at once.
    void imageAcquired(const QByteArray& picture, int width, int height);
    // Follows the acquisition's last imageAcquired (also when a handler already started another);
    // pages counts the imageAcquired signals of this acquisition.
    void acquisitionEnded(int status, int pages);

private:
    struct Impl;
    Impl* d_;
};
