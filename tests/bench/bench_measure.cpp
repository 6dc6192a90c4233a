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

} // namespace

long long counterNow() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

double millisecondsSince(long long counterBefore) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(counterNow() - counterBefore) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

double medianOf(std::vector<double> figures) {
    if (figures.empty())
        return 0.0;
    std::sort(figures.begin(), figures.end());
    return figures[figures.size() / 2];
}

void setFixedRuns(int count) {
    fixedRuns = count;
}

// The samples of one step, timed one run at a time; at most `mostRuns` of them when above 0.
class Samples {
public:
    explicit Samples(int mostRuns = 0) : most(mostRuns > 0 && mostRuns < maxRuns ? mostRuns : maxRuns) {
        samples.reserve(fixedRuns > 0 ? static_cast<size_t>(fixedRuns) : static_cast<size_t>(most));
    }

    void run(const std::function<void()>& step, const std::function<void()>& between) {
        const long long start = counterNow();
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
        return fixedRuns > 0 ? runs >= fixedRuns : (runs >= minRuns && budgetMs >= runBudgetMs) || runs >= most;
    }

    double elapsedMs() const { return total; }

    Timing timing() {
        std::sort(samples.begin(), samples.end());
        return {samples[samples.size() / 2], samples.front(), static_cast<int>(samples.size())};
    }

private:
    int most;
    // Reserved ahead, so that no run pays for the samples' storage.
    std::vector<double> samples;
    double total = 0;
};

Timing timeRuns(const std::function<void()>& step, const std::function<void()>& between, int mostRuns) {
    Samples samples(mostRuns);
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
