// heap_counter.h — counts what this program allocates through operator new, which replaces the
// library's: calls, bytes live now, and the most bytes live since the peak was last restarted.
// TinyXML's nodes and strings, the feed texts and the display list all come from it; malloc
// (the fetcher's response storage) does not. It can also be told to run out of memory.
#pragma once

#include <cstddef>

struct HeapCount {
    long allocations; // since the program started
    long liveBytes;
    long peakBytes;
};

HeapCount heapCount();
// The peak starts again from the bytes live now.
void restartHeapPeak();

// From now on, the allocation after `count` more succeed fails (0: the very next one), and every
// one after it, as when memory is exhausted; any request above `largest` bytes fails as well.
// Every thread's allocations count.
void exhaustHeapAfter(long count, std::size_t largest = static_cast<std::size_t>(-1));
void exhaustHeapAbove(std::size_t largest);
// Allocations succeed again.
void restoreHeap();
