#pragma once
// A device may answer a read with success and no bytes again and again (nothing ready yet).
// The read loop records every read here; after a run of empty reads each further empty read
// sleeps a little, so a waiting device does not keep a core busy. Bytes end the run.
#include <chrono>
#include <cstddef>
#include <functional>

class EmptyReadBackoff {
public:
    static constexpr int kFreeEmptyReads = 16;  // empty reads in a row before the first sleep
    static constexpr std::chrono::milliseconds kSleep{2};

    using Sleeper = std::function<void(std::chrono::milliseconds)>;
    // sleeper: how to sleep; none takes the test seam's, else the thread's own sleep.
    explicit EmptyReadBackoff(Sleeper sleeper = {});

    // Test seam for back-offs made without a sleeper of their own (nullptr: really sleep). Set
    // it only while no read runs.
    static void SetSleeperForTests(Sleeper sleeper);

    // After each successful read with got bytes.
    void Record(std::size_t got);

private:
    Sleeper sleeper_;
    int emptyInARow_ = 0;
};
