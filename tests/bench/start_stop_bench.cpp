// start_stop_bench.cpp — the plugin's start and stop as the shell drives them: beginPluginEx to
// the first composed picture, and endPlugin with no download in flight and with one held by a
// server that accepts and never answers, which the stop has to abort.
// Winsock's header must come before windows.h.
#include "tests/support/scripted_server.h"

#include "bench_sections.h"

#include "bench_measure.h"
#include "bench_plugin.h"
#include "tests/support/colliding_links.h"
#include "tests/support/feed_replies.h"
#include "tests/support/test_addresses.h"

#include "frame/entry_points.h"
#include "host/shell/slit_window.h"
#include "engine/update_worker.h"
#include "view/feed_updates.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr DWORD composeTimeoutMs = 10000;
constexpr DWORD serverTimeoutMs = 10000;
// A stop takes a few milliseconds, the start between two stops far longer.
constexpr int mostRuns = 20;

HINSTANCE pluginInstance() {
    return GetModuleHandleA(nullptr);
}

// As the shell starts it, with its slit offered; the settings keep the window free-standing.
bool startPlugin() {
    return beginPluginEx(pluginInstance(), devhost::slitWindow()) == 0 && pumpUntilComposed(composeTimeoutMs);
}

void stopPlugin() {
    endPlugin(pluginInstance());
}

// Delivers messages until the update has ended; false after timeoutMs.
bool pumpWhileUpdating(DWORD timeoutMs) {
    const DWORD started = GetTickCount();
    while (updateRunning() && GetTickCount() - started < timeoutMs) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
        Sleep(1);
    }
    return !updateRunning();
}

// The body of one update that flooded the notifications: every link new and all of them colliding
// under the unkeyed hash. Two editions in turn, so that each is all new to the one before.
constexpr int floodItems = 80000;

// endPlugin as soon as the plugin has downloaded the second edition, while it reads it: after a first
// update has stored the first edition, so that the feed has items to compare with.
Timing timeFloodStop(PluginFiles& files, bool& ok) {
    const std::string address = testAddress(TestProgram::bench_2, 0);
    std::vector<ScriptedReply> replies;
    for (int run = 0; run < mostRuns + 1; ++run) {
        replies.push_back(served(collidingLinksDocument("Collide", floodItems)));
        replies.push_back(served(collidingLinksDocument("Clash", floodItems)));
    }
    ScriptedServer server;
    if (!server.start(address, replies) ||
        !files.write("Skimlet.popupNotify: true\nSkimlet.feedCount: 1\nSkimlet.feed[1].enabled: true\n"
                     "Skimlet.feed[1].caption: Flood\nSkimlet.feed[1].url: http://" + address + "/flood.xml\n")) {
        ok = false;
        return {};
    }
    int sent = 0;
    auto startFlooding = [&] {
        ok = ok && startPlugin();
        startFeedUpdate();
        ok = ok && pumpWhileUpdating(3 * serverTimeoutMs);
        startFeedUpdate();
        sent += 2;
        // Closed by the plugin: the download is over, the reading has begun.
        ok = ok && server.waitForClosed(sent, serverTimeoutMs);
    };
    startFlooding();
    const Timing timing = timeRuns(stopPlugin, startFlooding, 5);
    stopPlugin();
    server.stop();
    return timing;
}

} // namespace

bool benchStartAndStop() {
    std::printf("\nStart and stop: beginPluginEx and endPlugin of the in-process plugin, one feed whose server "
                "never answers\n");
    const std::string address = testAddress(TestProgram::bench, 4);
    ScriptedServer server;
    ScriptedReply silence; // the request is read, nothing is sent, the connection stays open
    silence.holdOpen = true;
    if (!server.start(address, {silence})) {
        std::printf("start: cannot listen on %s:80\n", address.c_str());
        return false;
    }
    PluginFiles files;
    if (!files.write("Skimlet.feedCount: 1\nSkimlet.feed[1].enabled: true\nSkimlet.feed[1].caption: Held\n"
                     "Skimlet.feed[1].url: http://" + address + "/held.xml\n")) {
        std::printf("start: cannot write the plugin's files\n");
        return false;
    }
    HostRuntime runtime(files.style);
    if (!runtime.up()) {
        std::printf("start: the development host did not start\n");
        return false;
    }

    bool ok = true;
    std::vector<double> beginMs;
    const Timing start = timeRuns(
        [&] {
            const long long before = counterNow();
            const bool begun = beginPluginEx(pluginInstance(), devhost::slitWindow()) == 0;
            beginMs.push_back(millisecondsSince(before));
            ok = ok && begun && pumpUntilComposed(composeTimeoutMs);
        },
        stopPlugin, mostRuns);

    ok = ok && startPlugin();
    const Timing idleStop = timeRuns(stopPlugin, [&] { ok = ok && startPlugin(); }, mostRuns);
    stopPlugin();

    // Each stop finds the update waiting for the server's answer, and closes the connection.
    int held = 0;
    auto startHolding = [&] {
        ok = ok && startPlugin();
        startFeedUpdate();
        ok = ok && server.waitForReplies(++held, serverTimeoutMs);
    };
    startHolding();
    const Timing heldStop = timeRuns(stopPlugin, startHolding, mostRuns);
    stopPlugin();
    ok = ok && server.waitForClosed(held, serverTimeoutMs);
    if (!ok) {
        std::printf("start: a start, a held download or its abort did not work\n");
        return false;
    }

    const Timing floodStop = timeFloodStop(files, ok);
    if (!ok) {
        std::printf("start: the update of colliding links or its stop did not work\n");
        return false;
    }

    std::printf("start, beginPluginEx to the first composed picture: %.2f ms | beginPluginEx itself returns after "
                "%.2f ms | best %.2f ms of %d\n",
                start.medianMs, medianOf(beginMs), start.bestMs, start.runs);
    std::printf("endPlugin, no download in flight: %.2f ms | best %.2f ms of %d\n", idleStop.medianMs, idleStop.bestMs,
                idleStop.runs);
    // Each stop comes right after the request, as the fetch begins a wait step.
    std::printf("endPlugin, one download held by a server that never answers: %.2f ms, %.2f ms more than with none, "
                "most of it the rest of the fetch's wait step, after which it sees the abort | best %.2f ms of %d\n",
                heldStop.medianMs, heldStop.medianMs - idleStop.medianMs, heldStop.bestMs, heldStop.runs);
    std::printf("endPlugin, once %d new links that collide under the unkeyed hash are downloaded: %.2f ms, the rest "
                "of TinyXML's parse, which cannot be stopped, after which the reading sees the abort | best %.2f ms of %d\n",
                floodItems, floodStop.medianMs, floodStop.bestMs, floodStop.runs);
    return true;
}
