#pragma once
// Steers the reads of a real SANE scan. While held, every read reports success with no bytes (a
// device with nothing ready yet), so the scanner stays busy without delivering; once released,
// reads end with the `after` status, where SANE_STATUS_GOOD lets the page go on normally. The
// destructor releases and waits for the scanner's read to end before it removes the seam.
#include "platform/sane_reader.h"
#include "platform/scanner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <memory>

class HeldSaneReads {
public:
    explicit HeldSaneReads(ScannerDevice* device, SANE_Status after = SANE_STATUS_IO_ERROR, bool held = true)
        : device_(device), state_(std::make_shared<State>())
    {
        state_->after = after;
        state_->held = held;
        SetSaneReadForTests([state = state_](SANE_Handle h, SANE_Byte* buf, SANE_Int max, SANE_Int* len) {
            ++state->calls;
            if (state->held) {
                *len = 0;
                return SANE_STATUS_GOOD;
            }
            const SANE_Status after = state->after;
            if (after != SANE_STATUS_GOOD) {
                *len = 0;
                return after;
            }
            const SANE_Status status = sane_read(h, buf, max, len);
            if (status == SANE_STATUS_GOOD && *len > 0 && state->pageStart.exchange(false) && state->numbered)
                buf[0] = static_cast<SANE_Byte>(++state->pagesNumbered);
            if (status != SANE_STATUS_GOOD) state->pageStart = true;
            if (state->readsBeforeHold > 0 && --state->readsBeforeHold == 0) state->held = true;
            // The end of a page: hold from here on once enough pages are through.
            if (status == SANE_STATUS_EOF && ++state->pagesRead == state->holdAfterPages) state->held = true;
            return status;
        });
    }
    ~HeldSaneReads()
    {
        Release();
        QElapsedTimer clock;
        clock.start();
        while (device_ && device_->Busy() && clock.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        }
        SetSaneReadForTests(nullptr);
    }
    HeldSaneReads(const HeldSaneReads&) = delete;
    HeldSaneReads& operator=(const HeldSaneReads&) = delete;

    void Hold() { state_->held = true; }
    // Holds once n pages have been read in full (counted from now).
    void HoldAfterPages(int n)
    {
        state_->pagesRead = 0;
        state_->holdAfterPages = n;
    }
    // Holds once n more reads have reached the device, in the middle of a page.
    void HoldAfterReads(int n) { state_->readsBeforeHold = n; }
    void Release() { state_->held = false; }
    // From now on the first byte of every page read carries the page's number, from 1: on one
    // byte a pixel, the top-left pixel of an 8-bit grey page.
    void NumberPages() { state_->numbered = true; }
    // From now on reads that are not held end with this status.
    void EndReadsWith(SANE_Status status) { state_->after = status; }
    // Reads made so far, held or not.
    int Calls() const { return state_->calls; }

private:
    struct State {
        std::atomic<bool> held{true};
        std::atomic<int> calls{0};
        std::atomic<int> pagesRead{0};
        std::atomic<int> holdAfterPages{-1};
        std::atomic<bool> numbered{false};
        std::atomic<bool> pageStart{true};
        std::atomic<int> pagesNumbered{0};
        std::atomic<int> readsBeforeHold{0};
        std::atomic<SANE_Status> after{SANE_STATUS_IO_ERROR};
    };
    QPointer<ScannerDevice> device_;
    std::shared_ptr<State> state_;
};
