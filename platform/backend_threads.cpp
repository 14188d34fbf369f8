#include "platform/backend_threads.h"

#include <dirent.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

// The state letter of a thread of this process ('R', 'S', ...), or 0 once it has ended.
char ThreadState(int tid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", tid);
    FILE* f = std::fopen(path, "r");
    if (!f) return 0;
    char buf[512];
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    // "tid (name) S ...": the name may hold spaces and parentheses, so look after the last ')'.
    const char* close = std::strrchr(buf, ')');
    if (!close || close[1] != ' ' || close[2] == 0) return 0;
    return close[2] == 'Z' || close[2] == 'X' ? 0 : close[2];
}

// The name of a thread of this process; empty once it has ended.
std::string ThreadName(int tid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/comm", tid);
    FILE* f = std::fopen(path, "r");
    if (!f) return {};
    char buf[64] = {};
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    std::string name(buf, n);
    while (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
}

// True when a live thread of this process runs or is blocked in write(2).
bool RunsOrWrites(int tid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/syscall", tid);
    FILE* f = std::fopen(path, "r");
    if (!f) return false;
    char word[32] = {};
    const int n = std::fscanf(f, "%31s", word);
    std::fclose(f);
    return n == 1 && (std::strcmp(word, "running") == 0 || std::atoi(word) == SYS_write);
}

// Every backend thread any scan recorded, with its name, for AnyAlive.
struct Recorded {
    int tid;
    std::string name;
};
std::mutex g_recordedMutex;
std::vector<Recorded> g_recorded;

}  // namespace

void BackendThreads::NameCallingThread()
{
    char name[16];
    std::snprintf(name, sizeof name, "sane-%d", int(gettid()));
    pthread_setname_np(pthread_self(), name);
}

std::vector<int> BackendThreads::Snapshot()
{
    std::vector<int> tids;
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return tids;
    while (dirent* e = readdir(dir)) {
        const int tid = std::atoi(e->d_name);
        if (tid > 0) tids.push_back(tid);
    }
    closedir(dir);
    std::sort(tids.begin(), tids.end());
    return tids;
}

void BackendThreads::Started(const std::vector<int>& before)
{
    tids_.clear();
    // A new thread takes its creator's name, so the backend's threads carry the calling
    // thread's; threads other parts of the process started meanwhile do not.
    char own[16] = {};
    pthread_getname_np(pthread_self(), own, sizeof own);
    for (int tid : Snapshot())
        if (!std::binary_search(before.begin(), before.end(), tid) && ThreadName(tid) == own) tids_.push_back(tid);
    std::lock_guard lock(g_recordedMutex);
    std::erase_if(g_recorded, [](const Recorded& r) { return ThreadState(r.tid) == 0 || ThreadName(r.tid) != r.name; });
    for (int tid : tids_) g_recorded.push_back({tid, own});
}

bool BackendThreads::Feeding() const
{
    return std::any_of(tids_.begin(), tids_.end(), [](int tid) { return ThreadState(tid) != 0 && RunsOrWrites(tid); });
}

template <typename Done>
void BackendThreads::WaitFor(std::chrono::milliseconds cap, Done done) const
{
    const auto deadline = std::chrono::steady_clock::now() + cap;
    for (int tid : tids_)
        while (!done(ThreadState(tid)) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
}

void BackendThreads::WaitEnded(std::chrono::milliseconds cap) const
{
    WaitFor(cap, [](char state) { return state == 0; });
}

void BackendThreads::WaitQuiet(std::chrono::milliseconds cap) const
{
    WaitFor(cap, [](char state) { return state == 0 || state == 'S'; });
}

bool BackendThreads::AnyAlive()
{
    std::lock_guard lock(g_recordedMutex);
    // A recorded id that a later thread took over carries that thread's name.
    return std::any_of(g_recorded.begin(), g_recorded.end(),
                       [](const Recorded& r) { return ThreadState(r.tid) != 0 && ThreadName(r.tid) == r.name; });
}

void BackendThreads::LoadUnwinder()
{
    static std::once_flag once;
    std::call_once(once, [] {
        pthread_t thread;
        if (pthread_create(&thread, nullptr, [](void*) -> void* { pthread_exit(nullptr); }, nullptr) == 0)
            pthread_join(thread, nullptr);
    });
}
