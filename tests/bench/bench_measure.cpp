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

Timing timeRuns(const std::function<void()>& step, const std::function<void()>& between, int mostRuns) {
    const int most = mostRuns > 0 && mostRuns < maxRuns ? mostRuns : maxRuns;
    // Reserved ahead, so that no run pays for the samples' storage.
    std::vector<double> samples;
    samples.reserve(fixedRuns > 0 ? static_cast<size_t>(fixedRuns) : static_cast<size_t>(most));
    double total = 0;
    for (;;) {
        const bool enough = fixedRuns > 0 ? static_cast<int>(samples.size()) >= fixedRuns
                                          : (static_cast<int>(samples.size()) >= minRuns && total >= runBudgetMs) ||
                                                static_cast<int>(samples.size()) >= most;
        if (enough)
            break;
        const long long start = counterNow();
        step();
        const double ms = millisecondsSince(start);
        samples.push_back(ms);
        total += ms;
        if (between)
            between();
    }
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples.front(), static_cast<int>(samples.size())};
}

size_t pagefileUsage() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return 0;
    return counters.PagefileUsage;
}
