#pragma once
// The reader threads a SANE backend starts inside this process. Backends built on SANE's thread
// helper cancel that thread asynchronously when a frame is complete or a scan is cancelled; a
// thread cancelled inside the C library (malloc, its own exit) dies holding a lock and hangs the
// process later. Waiting until the thread has ended, or at least sleeps in the kernel, before
// the call that kills it closes that window.
#include <chrono>
#include <vector>

class BackendThreads {
public:
    // Thread ids of this process now.
    static std::vector<int> Snapshot();

    // Gives the calling thread a name of its own; the thread that starts scans calls it first,
    // so that Started() can tell the backend's threads from others starting meanwhile.
    static void NameCallingThread();
    // Records the threads that appeared since before (taken just before sane_start) and carry
    // the calling thread's name.
    void Started(const std::vector<int>& before);
    // Waits until every recorded thread has ended; gives up after cap.
    void WaitEnded(std::chrono::milliseconds cap) const;
    // Waits until every recorded thread has ended or sleeps; gives up after cap.
    void WaitQuiet(std::chrono::milliseconds cap) const;

private:
    template <typename Done>
    void WaitFor(std::chrono::milliseconds cap, Done done) const;

    std::vector<int> tids_;
};
