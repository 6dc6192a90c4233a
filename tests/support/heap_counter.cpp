// heap_counter.cpp — the replaced operator new and delete behind heap_counter.h. The library's
// array and nothrow forms call these, so every form is counted, and fails when told to.
#include "heap_counter.h"

#include <malloc.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <new>

namespace {
// Any thread allocates (the loopback server's, the window thread); the counts are atomic.
std::atomic<long> allocations{0};
std::atomic<long> liveBytes{0};
std::atomic<long> peakBytes{0};
std::atomic<long> allowedAllocations{LONG_MAX}; // left before the heap is exhausted
std::atomic<std::size_t> largestAllowed{static_cast<std::size_t>(-1)};

bool exhausted(std::size_t size) {
    if (size > largestAllowed.load())
        return true;
    if (allowedAllocations.load() == LONG_MAX)
        return false;
    return allowedAllocations.fetch_sub(1) <= 0;
}

void noteAllocated(void* block) {
    ++allocations;
    const long live = liveBytes += static_cast<long>(_msize(block));
    long peak = peakBytes.load();
    while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
    }
}
} // namespace

void* operator new(std::size_t size) {
    void* block = exhausted(size) ? nullptr : std::malloc(size ? size : 1);
    if (!block)
        throw std::bad_alloc();
    noteAllocated(block);
    return block;
}

void operator delete(void* block) noexcept {
    if (!block)
        return;
    liveBytes -= static_cast<long>(_msize(block));
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    ::operator delete(block);
}

HeapCount heapCount() {
    return {allocations.load(), liveBytes.load(), peakBytes.load()};
}

void restartHeapPeak() {
    peakBytes = liveBytes.load();
}

void exhaustHeapAfter(long count, std::size_t largest) {
    largestAllowed = largest;
    allowedAllocations = count;
}

void exhaustHeapAbove(std::size_t largest) {
    exhaustHeapAfter(LONG_MAX, largest);
}

void restoreHeap() {
    allowedAllocations = LONG_MAX;
    largestAllowed = static_cast<std::size_t>(-1);
}
