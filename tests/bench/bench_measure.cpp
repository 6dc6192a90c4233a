// bench_measure.cpp — the clock (QueryPerformanceCounter) and memory counters of skimlet-bench.
#include "bench_measure.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <vector>

namespace {
int fixedRuns = 0;

constexpr int minRuns = 5;
constexpr int maxRuns = 10000;
constexpr double runBudgetMs = 500.0;

double millisecondsSince(const LARGE_INTEGER& start) {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart - start.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}
} // namespace

void setFixedRuns(int count) {
    fixedRuns = count;
}

// The samples of one step, timed one run at a time.
class Samples {
public:
    Samples() { samples.reserve(fixedRuns > 0 ? static_cast<size_t>(fixedRuns) : maxRuns); }

    void run(const std::function<void()>& step, const std::function<void()>& between) {
        LARGE_INTEGER start;
        QueryPerformanceCounter(&start);
        step();
        const double ms = millisecondsSince(start);
        samples.push_back(ms);
        total += ms;
        if (between)
            between();
    }

    // Whether as many runs as a measurement takes are done, given the time all steps have taken.
    bool enough(double budgetMs) const {
        const int runs = static_cast<int>(samples.size());
        return fixedRuns > 0 ? runs >= fixedRuns : (runs >= minRuns && budgetMs >= runBudgetMs) || runs >= maxRuns;
    }

    double elapsedMs() const { return total; }

    Timing timing() {
        std::sort(samples.begin(), samples.end());
        return {samples[samples.size() / 2], samples.front(), static_cast<int>(samples.size())};
    }

private:
    // Reserved ahead, so that no run pays for the samples' storage.
    std::vector<double> samples;
    double total = 0;
};

Timing timeRuns(const std::function<void()>& step, const std::function<void()>& between) {
    Samples samples;
    while (!samples.enough(samples.elapsedMs()))
        samples.run(step, between);
    return samples.timing();
}

TimingPair timeInTurns(const std::function<void()>& first, const std::function<void()>& firstBetween,
                       const std::function<void()>& second) {
    Samples a;
    Samples b;
    while (!a.enough((a.elapsedMs() + b.elapsedMs()) / 2)) {
        a.run(first, firstBetween);
        b.run(second, nullptr);
    }
    return {a.timing(), b.timing()};
}

size_t pagefileUsage() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return 0;
    return counters.PagefileUsage;
}
