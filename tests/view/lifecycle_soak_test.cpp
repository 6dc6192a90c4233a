// lifecycle_soak_test.cpp — the plugin started and stopped hundreds of times in the development
// host while downloads are in flight from hostile loopback peers, the update timer runs at its
// smallest period, and other threads send settings reads, reconfigures and "update" commands in
// tight loops, during runs and during the stops' waits for the worker. Every stop must return,
// leave no thread and no timer of the plugin, and give back every drawing object; after the run
// the process's memory is back within noise of where it was after the first round.
//
// Size: SKIMLET_SOAK_CYCLES (default 200) start/stop cycles, SKIMLET_SOAK_SEED (default 1) for the
// random settings and timings; a failing seed replays with the same value. For a long run:
//     SKIMLET_SOAK_CYCLES=2500 wine build/tests/view/lifecycle_soak_test.exe
// Winsock's header must come before windows.h.
#include "soak_server.h"
#include "tests/support/scripted_server.h"

#include "content_fixture.h"

#include "engine/update_worker.h"
#include "frame/entry_points.h"
#include "frame/frame_state.h"
#include "frame/host_interface.h"
#include "host/host_runtime.h"
#include "host/probes/import_patch.h"
#include "host/probes/plugin_windows.h"
#include "host/shell/contract_record.h"
#include "host/shell/slit_window.h"
#include "tests/support/gdi_ledger.h"
#include "tests/support/heap_counter.h"
#include "view/feed_updates.h"

#include <psapi.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// Generous: a stop waits at most for one step of a run (a parse of the large body, a 50 ms
// select slice), far below these on any machine.
constexpr DWORD callTimeoutMs = 30000;
constexpr DWORD senderTimeoutMs = 30000;
constexpr int cyclesPerRound = 25;
constexpr int senderCount = 3;
constexpr int maxRunMs = 30; // how long a cycle lets its runs and senders work before the stop
constexpr int maxMessagesPerCycle = 60; // the senders' budget of a cycle, together
// Long enough for a leaked timer of the smallest period (USER_TIMER_MINIMUM, 10 ms) to tick.
constexpr DWORD timerTickWaitMs = 15;
// Memory after the run against memory after the first round (which has taken every lazy
// allocation: Wine's, Winsock's, the plugin's containers grown to their largest). The counted heap
// (what operator new hands out: feeds, documents, display list) is exact: it came back to within
// 1 KiB over 2,500 cycles, so 64 KiB still catches a leak of 320 bytes a cycle over 200. Wine's own
// heap (malloc: the response storage; Wine's windows, classes and threads) keeps some freed
// pages and grows in steps of 16 to 128 KiB as it fragments: PagefileUsage rose by up to 2 MiB
// over 2,500 cycles with nothing counted left, about 0.8 KiB a cycle. So it may rise by 2 MiB
// and 1 KiB a cycle, which still catches one leaked response of a download in every few cycles.
constexpr long pagefileToleranceBytes = 2 * 1024 * 1024;
constexpr long pagefileToleranceBytesPerCycle = 1024;
constexpr long heapToleranceBytes = 64 * 1024;

int environmentNumber(const char* name, int fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    const long value = std::strtol(text, nullptr, 10);
    return value > 0 && value < 10000000 ? static_cast<int>(value) : fallback;
}

// The timers of this program, as SetTimer and KillTimer report them: the plugin's code is linked
// into it, and the host arms none.
struct TimerRecord {
    HWND window;
    UINT_PTR id;
};
std::vector<TimerRecord> liveTimers; // the window thread's
using SetTimerFunction = UINT_PTR(WINAPI*)(HWND, UINT_PTR, UINT, TIMERPROC);
using KillTimerFunction = BOOL(WINAPI*)(HWND, UINT_PTR);
SetTimerFunction realSetTimer = nullptr;
KillTimerFunction realKillTimer = nullptr;

UINT_PTR WINAPI recordedSetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure) {
    const UINT_PTR armed = realSetTimer(window, id, elapse, procedure);
    const UINT_PTR key = window ? id : armed;
    if (armed && std::none_of(liveTimers.begin(), liveTimers.end(),
                              [&](const TimerRecord& t) { return t.window == window && t.id == key; }))
        liveTimers.push_back({window, key});
    return armed;
}

BOOL WINAPI recordedKillTimer(HWND window, UINT_PTR id) {
    const BOOL killed = realKillTimer(window, id);
    if (killed)
        liveTimers.erase(std::remove_if(liveTimers.begin(), liveTimers.end(),
                                        [&](const TimerRecord& t) { return t.window == window && t.id == id; }),
                         liveTimers.end());
    return killed;
}

// Timers still armed: a window's timers end with the window.
int armedTimers() {
    return static_cast<int>(std::count_if(liveTimers.begin(), liveTimers.end(), [](const TimerRecord& t) {
        return !t.window || IsWindow(t.window);
    }));
}

// The WM_TIMER messages that reach this thread within a tick of the smallest period, taken out
// unhandled: after a stop there must be none, for no window and for no thread timer.
int timerMessagesAfterStop() {
    MsgWaitForMultipleObjectsEx(0, nullptr, timerTickWaitMs, QS_TIMER, 0);
    int count = 0;
    MSG message;
    while (PeekMessageA(&message, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE))
        ++count;
    return count;
}

std::vector<DWORD> processThreads() {
    std::vector<DWORD> threads;
    Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (snapshot.get() == INVALID_HANDLE_VALUE)
        return threads;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot.get(), &entry); more; more = Thread32Next(snapshot.get(), &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId())
            threads.push_back(entry.th32ThreadID);
    std::sort(threads.begin(), threads.end());
    return threads;
}

// Threads of this process that were not there at the baseline.
int newThreads(const std::vector<DWORD>& baseline) {
    const std::vector<DWORD> now = processThreads();
    std::vector<DWORD> added;
    std::set_difference(now.begin(), now.end(), baseline.begin(), baseline.end(), std::back_inserter(added));
    return static_cast<int>(added.size());
}

long pagefileUsage() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    return GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) ? static_cast<long>(counters.PagefileUsage)
                                                                                 : 0;
}

enum SentKind { settingsRead, reconfigure, updateCommand, sentKinds };
const char* const sentKindNames[sentKinds] = {"settings.read", "reconfigure", "update"};

// Threads that send to the plugin as other programs and threads do, back to back, while a plugin
// window is published, until the cycle's budget of messages is spent. The budget keeps the cycle
// finite: the window thread handles every sent message that waits before it returns to its
// queue, so senders that never paused would hold it in one PeekMessage for ever, in any program.
class Senders {
public:
    explicit Senders(HWND hostWindow, unsigned seed) : host(hostWindow) {
        for (int i = 0; i < senderCount; ++i) {
            seeds[i] = seed * 31u + static_cast<unsigned>(i);
            if (!threads[i].start(send, this))
                ADD_FAILURE() << "no sending thread";
        }
    }
    ~Senders() { stop(); }
    Senders(const Senders&) = delete;
    Senders& operator=(const Senders&) = delete;

    void publish(HWND plugin, long messages) {
        budget = messages;
        target = plugin;
    }
    void stop() {
        running = false;
        for (WorkerThread& thread : threads)
            thread.join();
    }
    long sent(int kind) const { return sentCounts[kind].load(); }
    long timedOut() const { return timeouts.load(); }

private:
    static DWORD WINAPI send(void* senders) {
        Senders* self = static_cast<Senders*>(senders);
        const int index = self->nextIndex++;
        std::minstd_rand random(self->seeds[index]);
        while (self->running) {
            HWND plugin = self->target.load();
            if (!plugin || self->budget.fetch_sub(1) <= 0) {
                Sleep(1);
                continue;
            }
            const int kind = static_cast<int>(random() % sentKinds);
            DWORD_PTR answer = 0;
            BOOL delivered = FALSE;
            SetLastError(0);
            if (kind == reconfigure)
                delivered = SendMessageTimeoutA(plugin, HOST_MSG_RECONFIGURE, 0, 0, SMTO_NORMAL, senderTimeoutMs, &answer);
            else
                delivered = SendMessageTimeoutA(
                    self->host, HOST_MSG_BROADCAST, 0,
                    reinterpret_cast<LPARAM>(kind == settingsRead ? "@Skimlet.settings.read" : "@Skimlet.update"),
                    SMTO_NORMAL, senderTimeoutMs, &answer);
            ++self->sentCounts[kind];
            if (!delivered && GetLastError() == ERROR_TIMEOUT)
                ++self->timeouts;
        }
        return 0;
    }

    HWND host;
    std::atomic<HWND> target{nullptr};
    std::atomic<long> budget{0};
    std::atomic<bool> running{true};
    std::atomic<int> nextIndex{0};
    unsigned seeds[senderCount] = {};
    std::atomic<long> sentCounts[sentKinds] = {};
    std::atomic<long> timeouts{0};
    WorkerThread threads[senderCount]; // last: joined before what they use goes
};

// Counts the sent settings reads and reconfigures that the plugin window handles while a stop
// waits for the worker, and while the shutdown's does: the soak must reach those waits.
HWND watchedWindow = nullptr;
long deliveredDuringStopWait = 0;
long deliveredDuringShutdown = 0;

LRESULT CALLBACK watchSentMessages(int code, WPARAM wParam, LPARAM lParam) {
    const CWPSTRUCT* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && sent->hwnd == watchedWindow &&
        (sent->message == HOST_MSG_RECONFIGURE || sent->message == HOST_MSG_BROADCAST)) {
        if (updateStopWaiting())
            ++deliveredDuringStopWait;
        if (updateShutdownBegun())
            ++deliveredDuringShutdown;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

class MessageWatch {
public:
    MessageWatch() : hook(SetWindowsHookExA(WH_CALLWNDPROC, watchSentMessages, nullptr, GetCurrentThreadId())) {}
    ~MessageWatch() {
        if (hook)
            UnhookWindowsHookEx(hook);
    }
    MessageWatch(const MessageWatch&) = delete;
    MessageWatch& operator=(const MessageWatch&) = delete;
    bool active() const { return hook != nullptr; }

private:
    HHOOK hook;
};

// The peers a cycle's feeds point at, by the number of their address.
enum Peer {
    feedPeer, dripPeer, silentPeer, largePeer, endlessPeer, neverAcceptingPeer, refusingPeer,
    secondFeedPeer, secondLargePeer, peerCount
};
const struct {
    Peer peer;
    SoakManner manner;
} soakPeers[] = {{feedPeer, SoakManner::feed},          {dripPeer, SoakManner::drip},
                 {silentPeer, SoakManner::silent},      {largePeer, SoakManner::large},
                 {endlessPeer, SoakManner::endless},    {secondFeedPeer, SoakManner::feed},
                 {secondLargePeer, SoakManner::large}};

std::string soakAddress(int peer) {
    return peer < secondFeedPeer ? testAddress(TestProgram::lifecycle_soak_test, peer)
                                 : testAddress(TestProgram::lifecycle_soak_test_2, peer - secondFeedPeer);
}

// One cycle's settings: one to ten feeds drawn from the peers, the timer at its smallest period.
// Up to six of them download at once, two at most from one peer, so a stop meets several
// downloads in flight, each at its own step.
std::string randomSettings(std::minstd_rand& random) {
    const auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
    const int feeds = 1 + static_cast<int>(random() % 10);
    std::string text = "Skimlet.timer: 0\n";
    text += std::string("Skimlet.timerUpdate: ") + (chance(70) ? "true" : "false") + "\n";
    text += std::string("Skimlet.reconfigureUpdate: ") + (chance(50) ? "true" : "false") + "\n";
    text += std::string("Skimlet.popupNotify: ") + (chance(50) ? "true" : "false") + "\n";
    text += std::string("Skimlet.inSlit: ") + (chance(30) ? "true" : "false") + "\n";
    text += "Skimlet.descriptionLines: " + std::to_string(random() % 3) + "\n";
    text += "Skimlet.feedCount: " + std::to_string(feeds) + "\n";
    for (int i = 1; i <= feeds; ++i) {
        const std::string key = "Skimlet.feed[" + std::to_string(i) + "].";
        const int peer = static_cast<int>(random() % peerCount);
        text += key + "enabled: " + (chance(90) ? "true" : "false") + "\n";
        text += key + "url: http://" + soakAddress(peer) + "/feed" + std::to_string(i) + ".xml\n";
        text += key + "caption: Feed " + std::to_string(i) + "\n";
        text += key + "maxItems: " + std::to_string(1 + random() % 30) + "\n";
    }
    return text;
}

// Dispatches what arrives for the time given, checking the time after every message: a flood of
// sent messages never holds it up.
void pumpFor(DWORD milliseconds) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < milliseconds) {
        MSG message;
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
            continue;
        }
        MsgWaitForMultipleObjectsEx(0, nullptr, 1, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

struct Figures {
    long pagefile;
    long heapLive;
    GdiAuditCounts gdi;
};

Figures measure() {
    return {pagefileUsage(), heapCount().liveBytes, gdiAuditCounts()};
}

class LifecycleSoak : public ContentTest {
protected:
    void SetUp() override {
        HMODULE program = GetModuleHandleA(nullptr);
        realSetTimer = reinterpret_cast<SetTimerFunction>(reinterpret_cast<void*>(
            routeImport(program, "user32.dll", "SetTimer", reinterpret_cast<void*>(recordedSetTimer))));
        realKillTimer = reinterpret_cast<KillTimerFunction>(reinterpret_cast<void*>(
            routeImport(program, "user32.dll", "KillTimer", reinterpret_cast<void*>(recordedKillTimer))));
        ASSERT_NE(realSetTimer, nullptr);
        ASSERT_NE(realKillTimer, nullptr);
    }
    void TearDown() override {
        ContentTest::TearDown();
        HMODULE program = GetModuleHandleA(nullptr);
        if (realSetTimer)
            routeImport(program, "user32.dll", "SetTimer", reinterpret_cast<void*>(realSetTimer));
        if (realKillTimer)
            routeImport(program, "user32.dll", "KillTimer", reinterpret_cast<void*>(realKillTimer));
        liveTimers.clear();
    }

    // beginPluginEx with the host's slit, as the shell starts a plugin; its answer.
    int beginCycle() {
        Watchdog watchdog("beginPluginEx", callTimeoutMs);
        const int result = beginPluginEx(pluginFile.get(), devhost::slitWindow());
        pluginUp = result == 0;
        return result;
    }
    int endCycle() {
        Watchdog watchdog("endPlugin", callTimeoutMs);
        return stopPlugin();
    }

    // What must hold after every stop; the first cycle that breaks it is named.
    void expectNothingLeft(int cycle, const std::vector<DWORD>& threadBaseline, const GdiAuditCounts& gdiBaseline) {
        const GdiAuditCounts gdi = gdiAuditCounts();
        const int threads = newThreads(threadBaseline);
        const int timers = armedTimers();
        const int ticks = timerMessagesAfterStop();
        EXPECT_FALSE(updateRunning()) << "cycle " << cycle;
        EXPECT_EQ(updateTimerId(), 0u) << "cycle " << cycle;
        EXPECT_EQ(frameState()->window, nullptr) << "cycle " << cycle;
        EXPECT_EQ(devhost::otherPluginWindows(nullptr).size(), 0u) << "cycle " << cycle << ": windows outlive endPlugin";
        EXPECT_EQ(threads, 0) << "cycle " << cycle << ": threads of the plugin outlive endPlugin";
        EXPECT_EQ(timers, 0) << "cycle " << cycle << ": timers still armed after endPlugin";
        EXPECT_EQ(ticks, 0) << "cycle " << cycle << ": WM_TIMER after endPlugin";
        EXPECT_EQ(gdi.liveObjects, gdiBaseline.liveObjects) << "cycle " << cycle << ": drawing objects outlive endPlugin";
        EXPECT_EQ(gdi.liveDCs, gdiBaseline.liveDCs) << "cycle " << cycle;
        EXPECT_EQ(gdi.selectionFaults, gdiBaseline.selectionFaults) << "cycle " << cycle;
        EXPECT_EQ(gdi.offThreadCalls, gdiBaseline.offThreadCalls) << "cycle " << cycle;
        leftovers += threads + timers + ticks + (gdi.liveObjects - gdiBaseline.liveObjects) +
                     (gdi.liveDCs - gdiBaseline.liveDCs);
    }

    long leftovers = 0;
};

TEST_F(LifecycleSoak, StartsAndStopsUnderLoadLeaveNothingBehind) {
    const int cycles = environmentNumber("SKIMLET_SOAK_CYCLES", 200);
    const unsigned seed = static_cast<unsigned>(environmentNumber("SKIMLET_SOAK_SEED", 1));
    const int rounds = (cycles + cyclesPerRound - 1) / cyclesPerRound;
    // Nothing here takes a second a cycle; a hang anywhere ends the program with its name.
    Watchdog wholeRun("the soak", 120000 + static_cast<DWORD>(cycles) * 2000);
    std::printf("soak: %d cycles in %d rounds, seed %u (SKIMLET_SOAK_CYCLES, SKIMLET_SOAK_SEED)\n", cycles, rounds, seed);

    SoakServer servers[sizeof soakPeers / sizeof soakPeers[0]];
    for (size_t i = 0; i < sizeof soakPeers / sizeof soakPeers[0]; ++i)
        ASSERT_TRUE(servers[i].start(soakAddress(soakPeers[i].peer), soakPeers[i].manner)) << soakAddress(soakPeers[i].peer);
    ScriptedServer neverAccepting;
    ASSERT_TRUE(neverAccepting.startNeverAccepting(soakAddress(neverAcceptingPeer)));
    MessageWatch watch;
    ASSERT_TRUE(watch.active());

    std::minstd_rand random(seed);
    // Memory is measured where nothing of a round is left: the plugin stopped, its lists emptied,
    // and the host started afresh (which forgets the previous round's records).
    ASSERT_TRUE(startHost());
    const Figures atStart = measure();
    Figures afterFirstRound = atStart;
    long sent[sentKinds] = {};
    long timedOut = 0;
    const DWORD started = GetTickCount();
    int cycle = 0;
    for (int round = 0; round < rounds && !HasFailure(); ++round) {
        if (!runtimeUp) {
            ASSERT_TRUE(startHost());
        }
        if (round == 1)
            afterFirstRound = measure();
        const GdiAuditCounts gdiBaseline = gdiAuditCounts();
        Senders senders(devhost::mainWindow(), seed + static_cast<unsigned>(round));
        const std::vector<DWORD> threadBaseline = processThreads();

        for (int inRound = 0; inRound < cyclesPerRound && cycle < cycles && !HasFailure(); ++inRound, ++cycle) {
            writeSettings(randomSettings(random));
            ASSERT_EQ(beginCycle(), 0) << "cycle " << cycle;
            watchedWindow = frameState()->window;
            senders.publish(frameState()->window, static_cast<long>(random() % (maxMessagesPerCycle + 1)));
            pumpFor(static_cast<DWORD>(random() % (maxRunMs + 1)));
            EXPECT_EQ(endCycle(), 1) << "cycle " << cycle;
            senders.publish(nullptr, 0);
            watchedWindow = nullptr;
            expectNothingLeft(cycle, threadBaseline, gdiBaseline);
        }
        senders.stop();
        for (int kind = 0; kind < sentKinds; ++kind)
            sent[kind] += senders.sent(kind);
        timedOut += senders.timedOut();

        // A last cycle without feeds empties the plugin's lists, so what stays allocated
        // between rounds is the same every time.
        writeSettings("Skimlet.feedCount: 0\n");
        ASSERT_EQ(beginCycle(), 0);
        EXPECT_EQ(endCycle(), 1);
        EXPECT_EQ(devhost::contractFaults(), std::vector<std::string>()) << "round " << round;
        devhost::stopRuntime();
        runtimeUp = false;
    }
    ASSERT_TRUE(startHost());
    const Figures atEnd = measure();
    if (rounds == 1)
        afterFirstRound = atEnd;
    const double seconds = (GetTickCount() - started) / 1000.0;

    long connections = 0;
    for (SoakServer& server : servers)
        connections += server.accepted();
    std::printf("soak: %d cycles in %.1f s; sent settings.read %ld, reconfigure %ld, update %ld (timed out %ld); "
                "handled during a stop's wait %ld, during shutdown %ld; connections accepted %ld\n",
                cycle, seconds, sent[settingsRead], sent[reconfigure], sent[updateCommand], timedOut,
                deliveredDuringStopWait, deliveredDuringShutdown, connections);
    std::printf("soak: left after stops (threads, timers, WM_TIMER, drawing objects, DCs): %ld\n", leftovers);
    std::printf("soak: GDI ledger live objects %d -> %d, DCs %d -> %d, created %d, released %d\n", atStart.gdi.liveObjects,
                atEnd.gdi.liveObjects, atStart.gdi.liveDCs, atEnd.gdi.liveDCs, atEnd.gdi.created - atStart.gdi.created,
                atEnd.gdi.released - atStart.gdi.released);
    std::printf("soak: PagefileUsage KiB at start %ld, after round 1 %ld, at end %ld; heap live bytes %ld, %ld, %ld\n",
                atStart.pagefile / 1024, afterFirstRound.pagefile / 1024, atEnd.pagefile / 1024, atStart.heapLive,
                afterFirstRound.heapLive, atEnd.heapLive);
    std::fflush(stdout);

    ASSERT_EQ(cycle, cycles) << "the run ended at its first fault";
    EXPECT_EQ(timedOut, 0);
    EXPECT_GT(deliveredDuringStopWait, 0) << "no message reached the plugin while a stop waited";
    EXPECT_EQ(atEnd.gdi.liveObjects, atStart.gdi.liveObjects);
    EXPECT_EQ(atEnd.gdi.liveDCs, atStart.gdi.liveDCs);
    EXPECT_LE(atEnd.pagefile - afterFirstRound.pagefile, pagefileToleranceBytes + cycles * pagefileToleranceBytesPerCycle);
    EXPECT_LE(atEnd.heapLive - afterFirstRound.heapLive, heapToleranceBytes);
}

} // namespace
