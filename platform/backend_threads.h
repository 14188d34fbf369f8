#pragma once
// The reader threads a SANE backend starts inside this process. Backends built on SANE's thread
// helper write a frame into a pipe from such a thread and cancel it asynchronously when the frame
// is complete or the scan is cancelled. A thread cancelled while it runs (in malloc, in the
// loader, in its own exit) dies holding a lock and hangs the process later: in the next
// allocation, the next dlopen or dlclose (sane_exit), the process exit. sane_cancel closes the
// pipe before it cancels, which wakes a thread blocked writing it, so the only safe moments are
// after the thread has ended or while it sleeps elsewhere.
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
    // True while a recorded thread runs or is blocked writing: it ends by itself only once the
    // frame has been read.
    bool Feeding() const;
    // Waits until every recorded thread has ended; gives up after cap.
    void WaitEnded(std::chrono::milliseconds cap) const;
    // Waits until every recorded thread has ended or sleeps; gives up after cap.
    void WaitQuiet(std::chrono::milliseconds cap) const;

    // True while a thread recorded by any scan of the process still runs.
    static bool AnyAlive();
    // The first thread that ends through pthread_exit or a cancel makes glibc load its unwinder,
    // inside the loader's lock; a backend thread doing that as it is cancelled dies holding that
    // lock. Run once before the first scan, this has it loaded by a thread nobody cancels.
    static void LoadUnwinder();

private:
    template <typename Done>
    void WaitFor(std::chrono::milliseconds cap, Done done) const;

    std::vector<int> tids_;
};
