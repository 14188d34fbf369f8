/*
 * Lets a run of empty reads pass freely, then sleeps on each further one through a sleeper fixed
 * at construction.
 */
#include "platform/empty_read_backoff.h"

#include <thread>

namespace {
EmptyReadBackoff::Sleeper& TestSleeper()
{
    static EmptyReadBackoff::Sleeper sleeper;
    return sleeper;
}
}  // namespace

EmptyReadBackoff::EmptyReadBackoff(Sleeper sleeper)
    : sleeper_(sleeper ? std::move(sleeper) : TestSleeper())
{
}

void EmptyReadBackoff::SetSleeperForTests(Sleeper sleeper)
{
    TestSleeper() = std::move(sleeper);
}

void EmptyReadBackoff::Record(std::size_t got)
{
    if (got > 0) {
        emptyInARow_ = 0;
        return;
    }
    // The count stops at 16, so the 17th empty read in a row sleeps first.
    if (emptyInARow_ < kFreeEmptyReads) {
        ++emptyInARow_;
        return;
    }
    if (sleeper_)
        sleeper_(kSleep);
    else
        std::this_thread::sleep_for(kSleep);
}
