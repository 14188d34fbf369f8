#pragma once
// The process-wide SANE session. SANE makes no promise about calls from several threads, so every
// SANE call anywhere in the program runs while holding SaneMutex().
#include <QStringList>

#include <mutex>

std::mutex& SaneMutex();

// Keeps the session alive: the first holder runs sane_init, the last one sane_exit (unless a
// backend thread still runs).
class SaneSession {
public:
    SaneSession();
    ~SaneSession();
    SaneSession(const SaneSession&) = delete;
    SaneSession& operator=(const SaneSession&) = delete;
    bool Ok() const { return ok_; }

private:
    bool ok_ = false;
};

// Names of the local devices (network backends are not asked). Takes the lock itself.
QStringList SaneLocalDevices();
