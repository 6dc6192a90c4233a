// start_stop_bench.cpp — the plugin's start and stop as the shell drives them: beginPluginEx to
// the first composed picture, and endPlugin with no download in flight and with one held by a
// server that accepts and never answers, which the stop has to abort.
// Winsock's header must come before windows.h.
#include "tests/support/scripted_server.h"

#include "bench_sections.h"

#include "bench_measure.h"
#include "bench_plugin.h"
#include "tests/support/test_addresses.h"

#include "frame/entry_points.h"
#include "host/shell/slit_window.h"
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

    std::printf("start, beginPluginEx to the first composed picture: %.2f ms | beginPluginEx itself returns after "
                "%.2f ms | best %.2f ms of %d\n",
                start.medianMs, medianOf(beginMs), start.bestMs, start.runs);
    std::printf("endPlugin, no download in flight: %.2f ms | best %.2f ms of %d\n", idleStop.medianMs, idleStop.bestMs,
                idleStop.runs);
    // Each stop comes right after the request, as the fetch begins a wait step.
    std::printf("endPlugin, one download held by a server that never answers: %.2f ms, %.2f ms more than with none, "
                "most of it the rest of the fetch's wait step, after which it sees the abort | best %.2f ms of %d\n",
                heldStop.medianMs, heldStop.medianMs - idleStop.medianMs, heldStop.bestMs, heldStop.runs);
    return true;
}
