#pragma once
// Ours against a fair reference in one process: each iteration runs both, in alternating
// order, so a shared machine's drifting load hits both alike. Every repetition reports the
// ratio of the two medians; repetitions of all contests are interleaved at random and the
// median of the repetitions' ratios is printed against the goal at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace paired {

struct Contest {
    std::string name;
    std::function<void()> ours, reference;
    double goal = 0;  // 0: shown for comparison only
    std::string what;  // the reference, in words
    std::function<void()> beforeOurs;  // untimed set-up of each run of ours
    std::function<double()> oursSeconds;  // instead of timing ours: runs it, returns its own time
    int loadThreads = 0;  // busy threads running alongside, for a loaded machine
};

// Threads that keep cores busy while it lives.
class Load {
public:
    explicit Load(int threads)
    {
        for (int i = 0; i < threads; ++i)
            pool_.emplace_back([this] {
                volatile unsigned sink = 0;
                while (!stop_.load(std::memory_order_relaxed))
                    for (unsigned k = 0; k < 100000; ++k) sink = sink + k;
            });
    }
    ~Load()
    {
        stop_ = true;
        for (std::thread& t : pool_) t.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> pool_;
};

inline double Seconds(const std::function<void()>& op)
{
    const auto start = std::chrono::steady_clock::now();
    op();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline void Run(benchmark::State& state, const Contest* c)
{
    std::vector<double> ours, reference;
    bool oursFirst = true;
    const Load load(c->loadThreads);
    for (auto _ : state) {
        auto runOurs = [&] {
            if (c->beforeOurs) c->beforeOurs();
            ours.push_back(c->oursSeconds ? c->oursSeconds() : Seconds(c->ours));
        };
        if (oursFirst) {
            runOurs();
            reference.push_back(Seconds(c->reference));
        } else {
            reference.push_back(Seconds(c->reference));
            runOurs();
        }
        oursFirst = !oursFirst;
    }
    const double a = Median(ours), b = Median(reference);
    state.counters["ratio"] = b > 0 ? a / b : 0;
    state.counters["ours_ms"] = 1000 * a;
    state.counters["reference_ms"] = 1000 * b;
}

class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            Samples& s = samples[r.run_name.function_name];
            auto get = [&](const char* key) {
                const auto it = r.counters.find(key);
                return it == r.counters.end() ? 0.0 : double(it->second.value);
            };
            s.ratio.push_back(get("ratio"));
            s.ours.push_back(get("ours_ms"));
            s.reference.push_back(get("reference_ms"));
        }
        ConsoleReporter::ReportRuns(runs);
    }
    struct Samples {
        std::vector<double> ratio, ours, reference;
    };
    std::map<std::string, Samples> samples;
};

inline std::vector<Contest>& Registered()
{
    static std::vector<Contest> contests;
    return contests;
}

// Runs every contest; extra arguments go to Google Benchmark. minSeconds and repetitions are
// each contest's defaults.
inline int Main(int argc, char** argv, std::vector<Contest> contests, double minSeconds = 1.0,
                int repetitions = 7, const char* title = nullptr)
{
    Registered() = std::move(contests);
    std::vector<char*> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);  // later arguments may still turn it off
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    for (const Contest& c : Registered())
        if ((c.ours || c.oursSeconds) && c.reference) benchmark::RegisterBenchmark(c.name.c_str(), Run, &c)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(minSeconds)
            ->Repetitions(repetitions);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%s\n", title ? title : "Median ratios, ours / reference:");
    for (const Contest& c : Registered()) {
        const auto it = reporter.samples.find(c.name);
        if (it == reporter.samples.end()) continue;
        const double r = Median(it->second.ratio);
        const auto [lo, hi] = std::minmax_element(it->second.ratio.begin(), it->second.ratio.end());
        std::printf("  %-28s %6.3f  (%.1f / %.1f ms, repetitions %.2f..%.2f)", c.name.c_str(), r,
                    Median(it->second.ours), Median(it->second.reference), *lo, *hi);
        if (c.goal > 0)
            std::printf("  goal <= %.2f %s", c.goal, r <= c.goal ? "ok" : "MISSED");
        else
            std::printf("  for comparison");
        if (!c.what.empty()) std::printf("  vs %s", c.what.c_str());
        std::printf("\n");
    }
    benchmark::Shutdown();
    return 0;
}

// Summed pairs, for contenders that say whether they succeeded: each iteration runs ours and
// the reference once, in alternating order (beforeEach first, untimed), and the counters give
// the ratio of their summed times. Each benchmark reports its median over five repetitions.
using Check = std::function<bool()>;

inline double Seconds(const Check& op, bool* ok)
{
    const auto start = std::chrono::steady_clock::now();
    *ok = op() && *ok;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline void RunSummed(benchmark::State& state, const Check& ours, const Check& reference, const char* failure,
                      const std::function<void()>& beforeEach)
{
    double oursTotal = 0, referenceTotal = 0;
    bool ok = true, oursFirst = true;
    for (auto _ : state) {
        if (beforeEach) beforeEach();
        if (oursFirst) {
            oursTotal += Seconds(ours, &ok);
            referenceTotal += Seconds(reference, &ok);
        } else {
            referenceTotal += Seconds(reference, &ok);
            oursTotal += Seconds(ours, &ok);
        }
        oursFirst = !oursFirst;
    }
    if (!ok) state.SkipWithError(failure);
    state.counters["ratio"] = oursTotal / referenceTotal;
    state.counters["ours_ms"] = 1000 * oursTotal / double(state.iterations());
    state.counters["reference_ms"] = 1000 * referenceTotal / double(state.iterations());
}

inline benchmark::internal::Benchmark* RegisterSummed(const std::string& name, Check ours, Check reference,
                                                      const char* failure, std::function<void()> beforeEach = {})
{
    return benchmark::RegisterBenchmark(name.c_str(),
                                        [=](benchmark::State& state) {
                                            RunSummed(state, ours, reference, failure, beforeEach);
                                        })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
}

// Keeps the median ratio of every summed pair.
class MedianRatios : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median" && !r.error_occurred) {
                const auto c = r.counters.find("ratio");
                if (c != r.counters.end()) ratios[r.run_name.function_name] = c->second.value;
            }
        ConsoleReporter::ReportRuns(runs);
    }
    // -1 when the pair did not run or failed.
    double Ratio(const std::string& name) const
    {
        const auto it = ratios.find(name);
        return it == ratios.end() ? -1 : it->second;
    }
    std::map<std::string, double> ratios;
};

}  // namespace paired
