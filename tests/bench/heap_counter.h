// heap_counter.h — counts what this program allocates through operator new, which replaces the
// library's: calls, bytes live now, and the most bytes live since the peak was last restarted.
// TinyXML's nodes and strings, the feed texts and the display list all come from it; malloc
// (the fetcher's response storage) does not.
#pragma once

struct HeapCount {
    long allocations; // since the program started
    long liveBytes;
    long peakBytes;
};

HeapCount heapCount();
// The peak starts again from the bytes live now.
void restartHeapPeak();
