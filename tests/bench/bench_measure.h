// bench_measure.h — how skimlet-bench measures: repeated timed runs summed up as their median
// and best, and the process's memory counters.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

// Every measurement runs exactly `count` times; 0 (the default) runs each one at least 5 times
// and for about half a second.
void setFixedRuns(int count);

struct Timing {
    double medianMs;
    double bestMs;
    int runs;
};

// Times `step` alone on each run; `between`, when given, runs untimed after each one. Without
// fixed runs, `mostRuns` (when above 0) caps their number: for a short step whose `between`
// costs far more.
Timing timeRuns(const std::function<void()>& step, const std::function<void()>& between = nullptr, int mostRuns = 0);

// The median of figures gathered within timed runs (0 for none), as a Timing's median is of the runs.
double medianOf(std::vector<double> figures);
// Milliseconds on the same clock, from a QueryPerformanceCounter value taken before.
double millisecondsSince(long long counterBefore);
long long counterNow();

// Times two steps in turns, so that the machine's changing load weighs on both alike: for two
// figures compared as a ratio. Each runs as often as timeRuns would run it, within twice the time.
struct TimingPair {
    Timing first;
    Timing second;
};
TimingPair timeInTurns(const std::function<void()>& first, const std::function<void()>& firstBetween,
                       const std::function<void()>& second);

// GetProcessMemoryInfo's PagefileUsage: the process's private memory in use. Its peak is no
// help under Wine 8, which reports the current value as PeakPagefileUsage; peaks of one
// operation come from heap_counter.h instead.
size_t pagefileUsage();

constexpr double bytesPerMb = 1024.0 * 1024.0;
inline double megabytes(double bytes) {
    return bytes / bytesPerMb;
}
// Megabytes a second for `bytes` handled in `ms` milliseconds.
inline double throughput(double bytes, double ms) {
    return ms > 0 ? megabytes(bytes) / (ms / 1000.0) : 0.0;
}
