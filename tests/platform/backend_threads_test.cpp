#include "platform/backend_threads.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

bool Within(std::chrono::milliseconds cap, const std::function<bool()>& done)
{
    const auto deadline = Clock::now() + cap;
    while (!done()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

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

// A stopped scan reads on while the backend's thread writes its pipe (closing the pipe would wake
// it right before the cancel), not once it sleeps elsewhere; until it has ended, the session
// counts a backend thread alive.
TEST(BackendThreadsTest, AThreadFeedsWhileItWritesAndIsAliveUntilItEnds)
{
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    std::thread reader([&] {
        BackendThreads::NameCallingThread();
        const auto before = BackendThreads::Snapshot();
        std::promise<void> release;
        std::thread backend([&, f = release.get_future()]() mutable {
            const std::vector<char> frame(256 * 1024, 'x');  // more than the pipe holds
            size_t sent = 0;
            while (sent < frame.size()) {
                const ssize_t n = write(pipeFds[1], frame.data() + sent, frame.size() - sent);
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
            }
            f.wait();
        });
        BackendThreads threads;
        threads.Started(before);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_TRUE(threads.Feeding());  // blocked writing the full pipe
        EXPECT_TRUE(BackendThreads::AnyAlive());
        std::vector<char> sink(64 * 1024);
        for (size_t got = 0; got < 256 * 1024;) {
            const ssize_t n = read(pipeFds[0], sink.data(), sink.size());
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        EXPECT_TRUE(Within(std::chrono::milliseconds(2000), [&] { return !threads.Feeding(); }));
        EXPECT_TRUE(BackendThreads::AnyAlive());  // asleep, not ended
        release.set_value();
        backend.join();
        EXPECT_FALSE(threads.Feeding());
        EXPECT_TRUE(Within(std::chrono::milliseconds(2000), [] { return !BackendThreads::AnyAlive(); }));
    });
    reader.join();
    close(pipeFds[0]);
    close(pipeFds[1]);
}
