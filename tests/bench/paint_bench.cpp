// paint_bench.cpp — composing the plugin window's surface with the feed list drawn into it: the
// plugin runs inside this program beside the development host, as in the content's tests.
#include "bench_sections.h"

#include "bench_feeds.h"
#include "bench_measure.h"
#include "bench_plugin.h"
#include "tests/support/heap_counter.h"

#include "engine/feed_lock.h"
#include "frame/frame_state.h"
#include "frame/window_surface.h"
#include "host/host_runtime.h"
#include "kit/owners.h"
#include "view/feed_settings_record.h"
#include "view/feed_store.h"
#include "view/list_view.h"

#include <cstdio>

namespace {

// One composition runs on its own between two reads of the allocation counter, which counts from
// the program's start, so the printed difference belongs to a single pass and not to all the runs
// timeRuns makes afterwards.
void timeCompose(const char* label, HDC memory) {
    const HeapCount before = heapCount();
    composeAnew(memory);
    const long allocations = heapCount().allocations - before.allocations;
    const Timing timing = timeRuns([memory] { composeAnew(memory); });
    std::printf("compose %s: %.3f ms | %ld allocations | best %.3f ms of %d\n", label, timing.medianMs, allocations,
                timing.bestMs, timing.runs);
}

} // namespace

// Returns false only when the setup fails; the measured times are printed and never judged.
bool benchPainting() {
    PluginFiles files;
    if (!files.write("Skimlet.feedCount: 0\n")) {
        std::printf("compose: cannot write the plugin's files\n");
        return false;
    }
    HostedPlugin plugin(files.style);
    if (!plugin.up()) {
        std::printf("compose: the plugin did not start in the development host\n");
        return false;
    }
    const PluginFrameState& frame = *frameState();
    const ListViewState& view = listViewState();
    const FeedSettings& settings = feedSettings();
    // Also keeps the row calculation below from dividing by zero.
    if (view.listAreaHeight <= 0 || settings.lineHeight <= 0) {
        std::printf("compose: the plugin window has no list area\n");
        return false;
    }
    // Rounds up so that a partly visible last row counts: an area of 100 px with 16 px lines gives
    // (100 + 15) / 16 = 7 rows.
    const int32_t rows = (view.textAreaHeight + settings.lineHeight - 1) / settings.lineHeight;
    std::printf("\nPainting: composeSurface of a %dx%d window, title bar, %d description rows, %d rows of %d px shown\n",
                frame.width, frame.height, settings.descriptionLines, rows, settings.lineHeight);

    WindowDC screen;
    MemoryDC memory(screen.get());
    if (!memory.get()) {
        std::printf("compose: no memory device context\n");
        return false;
    }
    struct Case {
        const char* label;
        int feeds;
        int items;
        int32_t top;
    } cases[] = {{"10x100, top", 10, 100, 0}, {"50x500, top", 50, 500, 0}, {"50x500, line 12000", 50, 500, 12000}};
    for (const Case& c : cases) {
        fillFeedList(c.feeds, c.items);
        {
            // The lock covers the rebuild alone and is released before messages are pumped, so no
            // handler runs while this scope holds it.
            FeedLock lock;
            rebuildDisplayList();
        }
        // Pending messages are delivered before the scroll position and selection are set, so that
        // their handlers cannot change either one ahead of the timing.
        devhost::pumpMessages();
        listViewState().topIndex = c.top;
        // The selection is the line after the first one shown, 12001 for a top of 12000, so it
        // moves along with the scrolled view.
        listViewState().selectedIndex = c.top + 1;
        timeCompose(c.label, memory.get());
    }

    // A paint message while the surface is cached copies it and composes nothing.
    const Timing timing = timeRuns([&frame] { RedrawWindow(frame.window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); });
    // RDW_UPDATENOW has the window painted before RedrawWindow returns, so each run's time
    // includes the paint itself.
    std::printf("paint from the cached surface: %.3f ms | best %.3f ms of %d\n", timing.medianMs, timing.bestMs,
                timing.runs);
    return true;
}
