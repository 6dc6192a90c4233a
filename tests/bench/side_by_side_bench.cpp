// side_by_side_bench.cpp — an update run's downloads side by side, on the engine alone: 30 feeds
// whose servers answer after 300 ms, beside the same feeds fetched and read one after another
// and beside one such feed alone; the same 30 with a silent server among the first, timed until
// the other 29 are stored; the run's memory for 30 feeds of 2 MB and for worst bodies at the
// response limit, beside one step's; and the longest stop with six downloads in flight, each
// held at another step (receive, TLS handshake, connect).
// Winsock's header must come before windows.h.
#include "engine/download_pool.h"
#include "tests/support/gated_server.h"
#include "tests/support/scripted_server.h"

#include "bench_sections.h"

#include "bench_documents.h"
#include "bench_measure.h"
#include "tests/engine/worst_bodies.h"
#include "tests/support/feed_replies.h"
#include "tests/support/heap_counter.h"
#include "tests/support/test_addresses.h"

#include "engine/feed_fetch.h"
#include "engine/feed_lock.h"
#include "engine/feed_model.h"
#include "engine/update_worker.h"
#include "kit/owners.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int feedCount = 30;
constexpr int lateHosts = 15; // two feeds on each
constexpr DWORD answerAfterMs = 300;
constexpr DWORD runTimeoutMs = 120000;
constexpr int stopRepeats = 9;
constexpr DWORD stopOffsetStepMs = 7; // the stops come at moments this far apart

std::string benchAddress(int n) {
    return testAddress(TestProgram::bench_3, n);
}

class NoReport final : public UpdateReport {
public:
    void feedsChanged() override {}
    void showChanges() override {}
    void newItem(const char*, const char*) override {}
};
NoReport noReport;

void configure(FeedList& feeds, const std::vector<std::string>& urls) {
    FeedLock lock;
    feeds.clear();
    for (const std::string& url : urls)
        feeds.append(std::make_unique<Feed>("Bench", url.c_str(), true));
}

// Feeds numbered from 0, two on each of `hosts` addresses from the first on.
std::vector<std::string> farmUrls(int first, int hosts, int count) {
    std::vector<std::string> urls;
    for (int n = 0; n < count; ++n)
        urls.push_back("http://" + benchAddress(first + n % hosts) + "/feed" + std::to_string(n) + ".xml");
    return urls;
}

bool awaitRunEnd() {
    const DWORD started = GetTickCount();
    while (updateRunning() && GetTickCount() - started < runTimeoutMs)
        Sleep(1);
    return !updateRunning();
}

int storedFeeds(const FeedList& feeds) {
    FeedLock lock;
    int stored = 0;
    for (int32_t i = 0; i < feeds.count(); ++i)
        stored += feeds.at(i).itemCount() > 0 ? 1 : 0;
    return stored;
}

int updatingFeeds(const FeedList& feeds) {
    FeedLock lock;
    int updating = 0;
    for (int32_t i = 0; i < feeds.count(); ++i) {
        const Feed& feed = feeds.at(i);
        updating += std::strcmp(feed.header(), *feed.title() ? feed.title() : feed.caption()) != 0 ? 1 : 0;
    }
    return updating;
}

// A fresh list each run, so that every run downloads and stores every feed anew.
bool timedRun(FeedList& feeds, const std::vector<std::string>& urls, double& ms) {
    configure(feeds, urls);
    const long long before = counterNow();
    startUpdate({&feeds, false, &noReport});
    const bool ended = awaitRunEnd();
    ms = millisecondsSince(before);
    return ended && storedFeeds(feeds) == static_cast<int>(urls.size());
}

// The process's private memory sampled every millisecond from a thread of its own, since Wine
// keeps no high-water mark: the response storage comes from malloc, which the heap counter
// does not see.
class PagefileSampler {
public:
    PagefileSampler() : baseline(pagefileUsage()), peak(baseline) {}
    ~PagefileSampler() { stop(); }
    PagefileSampler(const PagefileSampler&) = delete;
    PagefileSampler& operator=(const PagefileSampler&) = delete;
    bool start() { return thread.start(threadMain, this); }
    void stop() {
        stopping = true;
        thread.join();
    }
    double peakMb() const { return megabytes(static_cast<double>(peak.load() - baseline)); }

private:
    static DWORD WINAPI threadMain(void* sampler) {
        auto* self = static_cast<PagefileSampler*>(sampler);
        while (!self->stopping) {
            const size_t now = pagefileUsage();
            if (now > self->peak)
                self->peak = now;
            Sleep(1);
        }
        return 0;
    }
    const size_t baseline;
    std::atomic<size_t> peak;
    std::atomic<bool> stopping{false};
    WorkerThread thread;
};

struct RunMemory {
    double counted; // the heap counter's peak above the start, in MB
    double kept;    // of it, what the stored feeds hold once the run has ended
    double pagefile;
    double seconds;
};

bool measuredRun(FeedList& feeds, const std::vector<std::string>& urls, RunMemory& memory) {
    configure(feeds, urls);
    const long baseline = heapCount().liveBytes;
    restartHeapPeak();
    PagefileSampler sampler;
    double ms = 0;
    const bool ok = sampler.start() && timedRun(feeds, urls, ms);
    sampler.stop();
    memory = {megabytes(static_cast<double>(heapCount().peakBytes - baseline)),
              megabytes(static_cast<double>(heapCount().liveBytes - baseline)), sampler.peakMb(), ms / 1000.0};
    configure(feeds, {});
    return ok;
}

bool benchLateAnswers(FeedList& feeds) {
    std::vector<std::string> addresses;
    for (int n = 0; n < lateHosts; ++n)
        addresses.push_back(benchAddress(n));
    GatedServer late;
    if (!late.start(addresses, rssResponse(rssDocument("Late", {{"One", "http://example.org/1"}})), answerAfterMs, true)) {
        std::printf("side by side: cannot listen on %s and the 14 after it\n", addresses[0].c_str());
        return false;
    }
    const std::vector<std::string> urls = farmUrls(0, lateHosts, feedCount);
    bool ok = true;
    double ms = 0;
    const Timing single = timeRuns([&] { ok = timedRun(feeds, {urls[0]}, ms) && ok; });
    std::vector<double> sideBySide;
    const Timing all = timeRuns([&] {
        ok = timedRun(feeds, urls, ms) && ok;
        sideBySide.push_back(ms);
    });
    // The reference: what the run did before, each feed downloaded and read in turn with one fetcher.
    const long long before = counterNow();
    HttpFetcher fetcher;
    for (const std::string& url : urls) {
        Feed parsed("", "", true);
        ok = fetchFeed(fetcher, url.c_str(), parsed).outcome == FEED_STORED && ok;
    }
    const double sequentialMs = millisecondsSince(before);
    if (!ok) {
        std::printf("side by side: a feed answering late was not stored\n");
        return false;
    }
    std::printf("%d feeds answering after %lu ms, side by side: %.0f ms | one alone %.0f ms, ratio %.2f | in turn "
                "(one run) %.0f ms | best %.0f ms of %d\n",
                feedCount, answerAfterMs, all.medianMs, single.medianMs, all.medianMs / single.medianMs, sequentialMs,
                all.bestMs, all.runs);

    // One server among the first never answers: the other 29 are timed until they are stored,
    // then the run is stopped.
    GatedServer silent;
    if (!silent.start({benchAddress(30)}, "", 0, false)) {
        std::printf("side by side: cannot listen on %s\n", benchAddress(30).c_str());
        return false;
    }
    std::vector<std::string> withSilent = urls;
    withSilent[1] = "http://" + benchAddress(30) + "/silent.xml";
    std::vector<double> stops;
    const Timing others = timeRuns([&] {
        configure(feeds, withSilent);
        startUpdate({&feeds, false, &noReport});
        const DWORD started = GetTickCount();
        while (storedFeeds(feeds) < feedCount - 1 && GetTickCount() - started < runTimeoutMs)
            Sleep(1);
        ok = storedFeeds(feeds) == feedCount - 1 && updateRunning() && ok;
    }, [&] {
        const long long stopping = counterNow();
        stopUpdate();
        stops.push_back(millisecondsSince(stopping));
    });
    if (!ok) {
        std::printf("side by side: with a silent server, the other feeds were not all stored while it stayed silent\n");
        return false;
    }
    std::printf("%d feeds with a silent one second in the list, until the other %d are stored: %.0f ms (without it "
                "%.0f ms) | the stop then %.1f ms | best %.0f ms of %d\n",
                feedCount, feedCount - 1, others.medianMs, all.medianMs, medianOf(stops), others.bestMs, others.runs);
    return true;
}

bool benchRunMemory(FeedList& feeds) {
    std::vector<std::string> addresses;
    for (int n = 0; n < lateHosts; ++n)
        addresses.push_back(benchAddress(lateHosts + n));
    const std::string document = rssDocument(2 * 1024 * 1024, "UTF-8");
    RunMemory oneStep = {};
    RunMemory run = {};
    {
        GatedServer large;
        if (!large.start(addresses, rssResponse(document), 0, true)) {
            std::printf("run memory: cannot listen on %s and the 14 after it\n", addresses[0].c_str());
            return false;
        }
        const std::vector<std::string> urls = farmUrls(lateHosts, lateHosts, feedCount);
        if (!measuredRun(feeds, {urls[0]}, oneStep) || !measuredRun(feeds, urls, run)) {
            std::printf("run memory: a feed of 2 MB was not stored\n");
            return false;
        }
    }
    std::printf("run memory, %d feeds of 2 MB: counted heap peak %.1f MB (%.1f MB of it the items stored), pagefile "
                "peak %.1f MB, %.2f s | one feed alone: %.1f MB (%.1f MB) / %.1f MB\n",
                feedCount, run.counted, run.kept, run.pagefile, run.seconds, oneStep.counted, oneStep.kept,
                oneStep.pagefile);

    // Seven feeds of the body that costs the reader the most at the response limit: six
    // responses held at once and one reading.
    const std::string worst = answerAtTheLimit(atTheLimit(
        utf8Head, utf8HeadNodes, "<item><title>t</title><link>l</link><description>d</description></item>", 7));
    GatedServer heavy;
    if (!heavy.start(std::vector<std::string>(addresses.begin(), addresses.begin() + 7), worst, 0, true)) {
        std::printf("run memory: cannot listen on %s and the 6 after it\n", addresses[0].c_str());
        return false;
    }
    const std::vector<std::string> urls = farmUrls(lateHosts, 7, 7);
    if (!measuredRun(feeds, {urls[0]}, oneStep) || !measuredRun(feeds, urls, run)) {
        std::printf("run memory: a worst body at the response limit was not stored\n");
        return false;
    }
    const double budget = megabytes(downloadSlots * (HttpFetcher::responseLimit + 1.0)) + 64.0;
    std::printf("run memory, 7 worst bodies of %.1f MB: counted heap peak %.1f MB (%.1f MB of it the items stored), "
                "pagefile peak %.1f MB, %.2f s | one feed alone: %.1f MB (%.1f MB) / %.1f MB | budget %.0f MB (%d "
                "responses and one step's 64 MB)\n",
                megabytes(static_cast<double>(worst.size())), run.counted, run.kept, run.pagefile, run.seconds,
                oneStep.counted, oneStep.kept, oneStep.pagefile, budget, static_cast<int>(downloadSlots));
    return true;
}

bool benchStopInFlight(FeedList& feeds) {
    GatedServer receiving;
    GatedServer handshaking;
    ScriptedServer neverAccepting;
    if (!receiving.start({benchAddress(31), benchAddress(32)}, "", 0, false) ||
        !handshaking.start({benchAddress(33)}, "", 0, false, 443) || !neverAccepting.startNeverAccepting(benchAddress(34))) {
        std::printf("stop: cannot listen on %s to %s\n", benchAddress(31).c_str(), benchAddress(34).c_str());
        return false;
    }
    const std::vector<std::string> urls = {
        "http://" + benchAddress(31) + "/feed.xml",  "http://" + benchAddress(32) + "/feed.xml",
        "https://" + benchAddress(33) + "/feed.xml", "https://" + benchAddress(33) + "/other.xml",
        "http://" + benchAddress(34) + "/feed.xml",  "http://" + benchAddress(34) + "/other.xml"};
    std::vector<double> stops;
    for (int n = 0; n < stopRepeats; ++n) {
        configure(feeds, urls);
        startUpdate({&feeds, false, &noReport});
        const DWORD started = GetTickCount();
        while ((updatingFeeds(feeds) < 6 || !receiving.waitForOpen(2, 0) || !handshaking.waitForOpen(2, 0)) &&
               GetTickCount() - started < runTimeoutMs)
            Sleep(1);
        if (updatingFeeds(feeds) < 6) {
            std::printf("stop: the six downloads did not begin\n");
            stopUpdate();
            return false;
        }
        Sleep(static_cast<DWORD>(n) * stopOffsetStepMs % 50);
        const long long before = counterNow();
        stopUpdate();
        stops.push_back(millisecondsSince(before));
        receiving.waitForAllClosed(runTimeoutMs);
        handshaking.waitForAllClosed(runTimeoutMs);
    }
    configure(feeds, {});
    double longest = 0;
    for (double ms : stops)
        longest = ms > longest ? ms : longest;
    std::printf("longest stop with 6 downloads in flight (2 receiving, 2 in a TLS handshake, 2 connecting): %.1f ms | "
                "median %.1f ms of %d stops at moments %lu ms apart\n",
                longest, medianOf(stops), stopRepeats, stopOffsetStepMs);
    return true;
}

} // namespace

bool benchSideBySide() {
    std::printf("\nDownloads side by side: at most %d at once, %d to one host, read one at a time\n",
                static_cast<int>(downloadSlots), static_cast<int>(hostDownloads));
    FeedList feeds;
    bool ok = benchLateAnswers(feeds);
    ok = benchRunMemory(feeds) && ok;
    ok = benchStopInFlight(feeds) && ok;
    stopUpdate();
    configure(feeds, {});
    return ok;
}
