// display_list_bench.cpp — fillDisplayList over many feeds and items: time per refill, and
// that refills of a list that does not grow allocate nothing.
#include "bench_sections.h"

#include "bench_feeds.h"
#include "bench_measure.h"
#include "tests/support/heap_counter.h"

#include "engine/display_list.h"
#include "engine/feed_lock.h"
#include "view/feed_store.h"

#include <cstdio>

namespace {
// Measures refills of one display list from the shared feed list, for two sizes in turn. Each size
// fills the feeds, takes the lock, refills once to grow the list, then counts allocations over a
// fixed number of refills and only afterwards times further ones. Memory figures are printed but
// do not decide the result; a wrong line count does.
constexpr int repeatedRebuilds = 100;
}

bool benchDisplayList() {
    std::printf("\nDisplay list: fillDisplayList, every item shown\n");
    struct Case {
        int feeds;
        int items;
    } cases[] = {{10, 100}, {50, 500}};
    bool ok = true;
    DisplayList lines;
    for (const Case& c : cases) {
        fillFeedList(c.feeds, c.items);
        // Held to the end of this pass, so the reference to the shared feeds stays under the lock
        // through every refill below.
        FeedLock lock;
        const FeedList& feeds = feedList();
        fillDisplayList(lines, feeds); // grows the list's storage once
        const int32_t count = static_cast<int32_t>(lines.size());
        const HeapCount before = heapCount();
        const size_t pagefileBefore = pagefileUsage();
        for (int i = 0; i < repeatedRebuilds; ++i)
            fillDisplayList(lines, feeds);
        // Read before timeRuns, so that the timing's own allocations stay out of the difference.
        const HeapCount after = heapCount();
        const size_t pagefileAfter = pagefileUsage();
        const Timing timing = timeRuns([&] { fillDisplayList(lines, feeds); });
        const long allocations = after.allocations - before.allocations;
        // One line for each feed and one for each of its items: 10 feeds of 100 items give 10 *
        // 101 = 1010 lines, 50 of 500 give 25050.
        const int32_t expected = c.feeds * (c.items + 1);
        std::printf("rebuild %dx%d: %.3f ms, %d lines | %d more rebuilds: %ld allocations, heap %+ld B, pagefile %+.0f KB "
                    "| best %.3f ms of %d\n",
                    c.feeds, c.items, timing.medianMs, count, repeatedRebuilds, allocations,
                    after.liveBytes - before.liveBytes,
                    (static_cast<double>(pagefileAfter) - static_cast<double>(pagefileBefore)) / 1024.0, timing.bestMs,
                    timing.runs);
        if (count != expected) {
            std::printf("rebuild %dx%d: %d lines, expected %d\n", c.feeds, c.items, count, expected);
            ok = false;
        }
    }
    FeedLock lock;
    feedList().clear();
    return ok;
}
