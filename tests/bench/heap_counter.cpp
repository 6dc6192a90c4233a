// heap_counter.cpp — the replaced operator new and delete behind heap_counter.h. The library's
// array and nothrow forms call these, so every form is counted.
#include "heap_counter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Any thread allocates (the loopback server's, the window thread); the counts are atomic.
std::atomic<long> allocations{0};
std::atomic<long> liveBytes{0};
std::atomic<long> peakBytes{0};

void noteAllocated(void* block) {
    ++allocations;
    const long live = liveBytes += static_cast<long>(_msize(block));
    long peak = peakBytes.load();
    while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
    }
}
} // namespace

void* operator new(std::size_t size) {
    void* block = std::malloc(size ? size : 1);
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
