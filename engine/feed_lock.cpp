// feed_lock.cpp — the slim reader/writer lock behind FeedLock, held exclusively. It needs no
// set-up or clean-up, so it is usable for as long as the library is loaded. A thread that is
// not watched pays one comparison for the watch.
#include "engine/feed_lock.h"

#include <windows.h>

#include <atomic>
#include <cstdint>

namespace {
SRWLOCK feedSection = SRWLOCK_INIT;
std::atomic<DWORD> watchedThread{0}; // no thread has the id 0
int64_t longestWaitTicks = 0;        // the watched thread's alone

int64_t watchedTicks() {
    if (GetCurrentThreadId() != watchedThread.load(std::memory_order_relaxed))
        return -1;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}
} // namespace

FeedLock::FeedLock() : waitStart(watchedTicks()), hold(feedSection) {
    if (waitStart < 0)
        return;
    LARGE_INTEGER end;
    QueryPerformanceCounter(&end);
    if (end.QuadPart - waitStart > longestWaitTicks)
        longestWaitTicks = end.QuadPart - waitStart;
}

void watchFeedLockWaits() {
    longestWaitTicks = 0;
    watchedThread.store(GetCurrentThreadId(), std::memory_order_relaxed);
}

double longestFeedLockWaitMs() {
    LARGE_INTEGER frequency;
    if (GetCurrentThreadId() != watchedThread.load(std::memory_order_relaxed) ||
        !QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0)
        return 0.0;
    return static_cast<double>(longestWaitTicks) * 1000.0 / static_cast<double>(frequency.QuadPart);
}
