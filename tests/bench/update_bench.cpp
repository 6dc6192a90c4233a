// update_bench.cpp — the window thread while the update worker fetches and stores 10 feeds of
// 2 MB each from a loopback server: how long the window thread waited for the feed lock at
// most (its paints and its key handling, timed by the lock itself), and the longest round trip
// of a key sent to the plugin window from another thread. A message sent from another thread
// is delivered only when the window thread is back in its message loop, so the round trip holds
// whatever keeps the thread busy (a compose, a wait for the lock, the key's handling): it is
// how long the shell's thread, which the plugin window shares, keeps others waiting.
// Winsock's header must come before windows.h.
#include "tests/support/feed_replies.h"

#include "bench_sections.h"

#include "bench_documents.h"
#include "bench_measure.h"
#include "bench_plugin.h"
#include "tests/support/test_addresses.h"

#include "engine/feed_lock.h"
#include "engine/update_worker.h"
#include "frame/frame_state.h"
#include "host/host_runtime.h"
#include "kit/owners.h"
#include "view/feed_store.h"
#include "view/feed_updates.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int feedCount = 10;
constexpr size_t documentSize = 2 * 1024 * 1024;
constexpr DWORD keyIntervalMs = 10;
constexpr DWORD idleProbeMs = 500;
constexpr UINT sendTimeoutMs = 10000;
constexpr DWORD composeTimeoutMs = 10000;
constexpr DWORD updateTimeoutMs = 120000;

// Every feed on one server and shown whole, so the list grows to all of their items.
std::string feedSettingsOn(const std::string& address, int items) {
    std::string text = "Skimlet.feedCount: " + std::to_string(feedCount) + "\n";
    for (int n = 1; n <= feedCount; ++n) {
        const std::string key = "Skimlet.feed[" + std::to_string(n) + "].";
        text += key + "enabled: true\n" + key + "caption: Feed " + std::to_string(n) + "\n" + key +
                "url: http://" + address + "/feed" + std::to_string(n) + ".xml\n" + key +
                "maxItems: " + std::to_string(items) + "\n";
    }
    return text;
}

int itemsIn(const std::string& document) {
    int count = 0;
    for (size_t at = document.find("<item>"); at != std::string::npos; at = document.find("<item>", at + 1))
        ++count;
    return count;
}

bool everyFeedHolds(int items) {
    FeedLock lock;
    const FeedList& feeds = feedList();
    bool stored = feeds.count() == feedCount;
    for (int32_t i = 0; i < feeds.count(); ++i)
        stored = stored && feeds.at(i).itemCount() == items;
    return stored;
}

// Sends a key to the plugin window from a thread of its own every keyIntervalMs and keeps the
// longest round trip. Down and up alternate, so the selection stays near the top of the list.
class KeyProbe {
public:
    explicit KeyProbe(HWND target) : window(target) {}
    ~KeyProbe() { stop(); }
    KeyProbe(const KeyProbe&) = delete;
    KeyProbe& operator=(const KeyProbe&) = delete;

    bool start() { return thread.start(threadMain, this); }
    // The probe's sends wait for this thread, which therefore delivers them while it waits.
    void stop() {
        stopping = true;
        thread.awaitDelivering();
        thread.join();
    }

    // Read after stop.
    double longestMs() const { return longest; }
    int keys() const { return sent; }
    bool answered() const { return !unanswered; }

private:
    static DWORD WINAPI threadMain(void* probe) {
        static_cast<KeyProbe*>(probe)->run();
        return 0;
    }

    void run() {
        while (!stopping) {
            const WPARAM key = sent % 2 == 0 ? VK_DOWN : VK_UP;
            const long long before = counterNow();
            DWORD_PTR result = 0;
            if (!SendMessageTimeoutA(window, WM_KEYDOWN, key, 1, SMTO_NORMAL, sendTimeoutMs, &result)) {
                unanswered = true;
                return;
            }
            const double ms = millisecondsSince(before);
            longest = ms > longest ? ms : longest;
            ++sent;
            Sleep(keyIntervalMs);
        }
    }

    HWND window;
    std::atomic<bool> stopping{false};
    WorkerThread thread;
    double longest = 0; // the probe thread's until stop
    int sent = 0;
    bool unanswered = false;
};

struct UpdateFigures {
    std::vector<double> lockWaitMs; // each run's longest
    std::vector<double> roundTripMs;
    std::vector<double> busyMs;
    int paintsLongest = 0; // runs whose longest call was a paint
    std::vector<int> keys;
    bool ok = true;
};

struct LongestCall {
    double ms = 0;
    bool paint = false; // the call dispatched WM_PAINT
};

// Delivers this thread's messages until the update has ended, as the development host's loop
// does, and answers the longest call that delivered one: sent messages are handled within
// PeekMessage, posted ones (paints among them) within DispatchMessage. False in `ended` after
// the time-out.
LongestCall deliverTimedUntilUpdateEnds(bool& ended) {
    LongestCall longest;
    const DWORD start = GetTickCount();
    for (;;) {
        MSG message;
        long long before = counterNow();
        const bool got = PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);
        double ms = millisecondsSince(before);
        if (ms > longest.ms)
            longest = {ms, false};
        if (got) {
            before = counterNow();
            TranslateMessage(&message);
            DispatchMessageA(&message);
            ms = millisecondsSince(before);
            if (ms > longest.ms)
                longest = {ms, message.message == WM_PAINT};
            continue;
        }
        ended = !updateRunning();
        if (ended || GetTickCount() - start >= updateTimeoutMs)
            return longest;
        MsgWaitForMultipleObjectsEx(0, nullptr, 20, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

// One update run with keys arriving all along; the window thread is this one.
void updateWithKeys(HWND window, int items, UpdateFigures& figures) {
    watchFeedLockWaits();
    KeyProbe probe(window);
    const bool probing = probe.start();
    startFeedUpdate();
    bool ended = false;
    const LongestCall busiest = deliverTimedUntilUpdateEnds(ended);
    figures.busyMs.push_back(busiest.ms);
    figures.paintsLongest += busiest.paint ? 1 : 0;
    probe.stop();
    figures.lockWaitMs.push_back(longestFeedLockWaitMs());
    figures.roundTripMs.push_back(probe.longestMs());
    figures.keys.push_back(probe.keys());
    if (!probing || !ended || !probe.answered() || !everyFeedHolds(items)) {
        std::printf("update: %s\n", !probing  ? "no key thread"
                                    : !ended  ? "the update did not end"
                                    : !probe.answered() ? "a key sent to the plugin window was not answered"
                                                        : "a feed was not stored whole");
        figures.ok = false;
    }
}

double worstOf(const std::vector<double>& figures) {
    double worst = 0;
    for (double figure : figures)
        worst = figure > worst ? figure : worst;
    return worst;
}

} // namespace

bool benchWindowThread() {
    std::printf("\nThe window thread during an update: %d feeds of 2 MB from a loopback server, every item shown, "
                "a key sent to the plugin window from another thread every %lu ms\n",
                feedCount, keyIntervalMs);
    const std::string address = testAddress(TestProgram::bench, 3);
    const std::string document = rssDocument(documentSize, "UTF-8");
    const int items = itemsIn(document);
    ScriptedServer server;
    if (!server.start(address, {served(document)})) {
        std::printf("update: cannot listen on %s:80\n", address.c_str());
        return false;
    }
    PluginFiles files;
    if (!files.write(feedSettingsOn(address, items))) {
        std::printf("update: cannot write the plugin's files\n");
        return false;
    }
    HostedPlugin plugin(files.style);
    if (!plugin.up() || !pumpUntilComposed(composeTimeoutMs)) {
        std::printf("update: the plugin did not start in the development host\n");
        return false;
    }
    const HWND window = frameState()->window;

    KeyProbe idle(window);
    const bool idleProbing = idle.start();
    devhost::pumpMessagesFor(idleProbeMs);
    idle.stop();

    UpdateFigures figures;
    const Timing update = timeRuns([&] { updateWithKeys(window, items, figures); }, [] { devhost::pumpMessages(); });
    if (!idleProbing || !idle.answered() || !figures.ok)
        return false;

    // The references, over the list the updates left: what the worker holds the lock for, and
    // what the window thread itself holds it for.
    // A rebuild posts a redraw unless one is on its way already: timed both ways.
    const int32_t lines = displayLineCount();
    auto rebuildUnderLock = [] {
        FeedLock lock;
        rebuildDisplayList();
    };
    const Timing rebuildPosting = timeRuns(rebuildUnderLock, [] { devhost::pumpMessages(); });
    const Timing rebuild = timeRuns(rebuildUnderLock);
    devhost::pumpMessages();
    WindowDC screen;
    MemoryDC memory(screen.get());
    const Timing compose = timeRuns([&memory] { composeAnew(memory.get()); });

    int keys = 0;
    for (int k : figures.keys)
        keys += k;
    std::printf("update of %d feeds of 2 MB: %.2f s, %d items each, %d lines shown | best %.2f s of %d\n", feedCount,
                update.medianMs / 1000.0, items, lines, update.bestMs / 1000.0, update.runs);
    std::printf("window thread's longest wait for the feed lock: %.3f ms (median of the runs' longest; worst %.3f ms) | "
                "the worker holds it to store a feed's items and rebuild the list: a rebuild of %d lines takes "
                "%.3f ms; posting the redraw, which the worker does once it has let the lock go, %.3f ms more\n",
                medianOf(figures.lockWaitMs), worstOf(figures.lockWaitMs), lines, rebuild.medianMs,
                rebuildPosting.medianMs - rebuild.medianMs);
    std::printf("longest round trip of a key sent to the plugin window: %.2f ms (median of the runs' longest; worst "
                "%.2f ms; %d keys a run) | idle: %.2f ms longest of %d keys; the compose each key asks for: %.2f ms; "
                "the window thread's longest call on one message during the update: %.2f ms, a paint in %d of %d runs\n",
                medianOf(figures.roundTripMs), worstOf(figures.roundTripMs), update.runs > 0 ? keys / update.runs : 0,
                idle.longestMs(), idle.keys(), compose.medianMs, medianOf(figures.busyMs), figures.paintsLongest,
                update.runs);
    return true;
}
