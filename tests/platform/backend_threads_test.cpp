#include "platform/backend_threads.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

// Threads another thread starts while a scan starts are not the backend's: the wait for the
// backend's threads must not wait for them.
TEST(BackendThreadsTest, OnlyThreadsStartedByTheCallingThreadAreTheBackends)
{
    std::promise<void> releaseForeign, foreignStarted, releaseOwn;
    std::thread foreignOwner;
    std::thread reader([&] {
        BackendThreads::NameCallingThread();
        const auto before = BackendThreads::Snapshot();
        // Meanwhile another part of the process starts a long-lived thread...
        foreignOwner = std::thread([&] {
            pthread_setname_np(pthread_self(), "elsewhere");
            std::thread([f = releaseForeign.get_future().share()] { f.wait(); }).detach();
            foreignStarted.set_value();
        });
        foreignStarted.get_future().wait();
        // ...and the backend starts a short one from this thread.
        std::thread own([f = releaseOwn.get_future()]() mutable { f.wait(); });
        BackendThreads threads;
        threads.Started(before);
        releaseOwn.set_value();
        own.join();
        const auto start = Clock::now();
        threads.WaitEnded(std::chrono::milliseconds(3000));
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2500));
    });
    reader.join();
    releaseForeign.set_value();
    foreignOwner.join();
}
