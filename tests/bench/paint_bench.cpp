// paint_bench.cpp — composing the plugin window's surface with the feed list drawn into it: the
// plugin runs inside this program beside the development host, as in the content's tests.
#include "bench_sections.h"

#include "bench_feeds.h"
#include "bench_measure.h"
#include "tests/support/heap_counter.h"

#include "view/feed_store.h"
#include "engine/feed_lock.h"
#include "frame/entry_points.h"
#include "frame/frame_state.h"
#include "engine/owners.h"
#include "frame/window_surface.h"
#include "host/host_runtime.h"
#include "view/feed_settings_record.h"
#include "view/list_view.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

std::string besideThisProgram(const char* extension) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, sizeof path);
    const std::string text = path;
    return text.substr(0, text.rfind('.') + 1) + extension;
}

bool writeFile(const std::string& path, const char* text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    return static_cast<bool>(file);
}

// The host's style and the plugin's settings files for one run, removed again at its end.
class PluginFiles {
public:
    PluginFiles() : style(besideThisProgram("style")), settings(besideThisProgram("rc")) {}
    ~PluginFiles() {
        std::remove(style.c_str());
        std::remove(settings.c_str());
    }
    PluginFiles(const PluginFiles&) = delete;
    PluginFiles& operator=(const PluginFiles&) = delete;

    bool write() {
        return writeFile(style, "toolbar.fontHeight: 12\n"
                                "toolbar.color: #202020\ntoolbar.colorTo: #404040\ntoolbar.gradient: vertical\n"
                                "toolbar.textColor: #ffffff\n"
                                "label.color: #000080\nlabel.colorTo: #0000c0\nlabel.gradient: vertical\n"
                                "label.textColor: #ffff00\n"
                                "buttonpressed.color: #00ff00\nbuttonpressed.gradient: solid\n"
                                "buttonpressed.textColor: #000000\n"
                                "clock.color: #808080\nclock.gradient: solid\nclock.textColor: #c0c0c0\n") &&
               writeFile(settings, "Skimlet.x: 960\nSkimlet.y: 0\nSkimlet.width: 300\nSkimlet.height: 600\n"
                                   "Skimlet.showTitlebar: true\nSkimlet.descriptionLines: 2\n"
                                   "Skimlet.style.window: toolbar\nSkimlet.style.list: label\n"
                                   "Skimlet.style.select: buttonpressed\nSkimlet.style.description: clock\n"
                                   "Skimlet.feedCount: 0\n");
    }

    const std::string style;
    const std::string settings;
};

// The development host and the plugin in it, stopped in the order they were started.
class HostedPlugin {
public:
    ~HostedPlugin() {
        if (pluginUp)
            endPlugin(GetModuleHandleA(nullptr));
        if (runtimeUp)
            devhost::stopRuntime();
    }

    bool start(const std::string& stylePath) {
        devhost::RuntimeOptions options;
        options.stylePath = stylePath;
        runtimeUp = devhost::startRuntime(options);
        pluginUp = runtimeUp && beginPlugin(GetModuleHandleA(nullptr)) == 0;
        devhost::pumpMessages();
        return pluginUp;
    }

private:
    bool runtimeUp = false;
    bool pluginUp = false;
};

// One compose as a redraw does it: the cached surface dropped, a new one composed and kept.
void composeOnce(HDC memory) {
    frameState()->surface.reset();
    composeSurface(memory);
}

void timeCompose(const char* label, HDC memory) {
    const HeapCount before = heapCount();
    composeOnce(memory);
    const long allocations = heapCount().allocations - before.allocations;
    const Timing timing = timeRuns([memory] { composeOnce(memory); });
    std::printf("compose %s: %.3f ms | %ld allocations | best %.3f ms of %d\n", label, timing.medianMs, allocations,
                timing.bestMs, timing.runs);
}

} // namespace

bool benchPainting() {
    PluginFiles files;
    HostedPlugin plugin;
    if (!files.write() || !plugin.start(files.style)) {
        std::printf("compose: the plugin did not start in the development host\n");
        return false;
    }
    const PluginFrameState& frame = *frameState();
    const ListViewState& view = listViewState();
    const FeedSettings& settings = feedSettings();
    if (view.listAreaHeight <= 0 || settings.lineHeight <= 0) {
        std::printf("compose: the plugin window has no list area\n");
        return false;
    }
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
            FeedLock lock;
            rebuildDisplayList();
        }
        devhost::pumpMessages();
        listViewState().topIndex = c.top;
        listViewState().selectedIndex = c.top + 1;
        timeCompose(c.label, memory.get());
    }

    // A paint message while the surface is cached copies it and composes nothing.
    const Timing timing = timeRuns([&frame] { RedrawWindow(frame.window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); });
    std::printf("paint from the cached surface: %.3f ms | best %.3f ms of %d\n", timing.medianMs, timing.bestMs,
                timing.runs);
    return true;
}
