// update_worker.cpp — the background update run: one run at a time, abortable, awaited at
// shutdown. The worker never holds the feed lock while it downloads, parses, has a change shown
// or reports new items (which the content sends as broadcasts), and the window thread keeps
// delivering sent messages while it waits for the worker, so a broadcast in flight cannot leave
// the two threads waiting for each other.
// Winsock's header must come before windows.h.
#include "engine/http_fetcher.h"
#include "engine/update_worker.h"

#include "engine/abort_flag.h"
#include "kit/exception_barrier.h"
#include "engine/failure_reasons.h"
#include "engine/feed_fetch.h"
#include "engine/feed_lock.h"
#include "engine/feed_model.h"
#include "engine/link_index.h"
#include "kit/owners.h"

#include <atomic>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

struct FetcherSlot {
    CriticalSection lock;
    HttpFetcher* fetcher = nullptr; // the running run's fetcher, guarded by lock
    bool stopRequested = false;     // guarded by lock; a run that publishes its fetcher late still sees it
};

std::atomic<bool> running{false}; // set by the window thread, cleared by the worker
WorkerThread workerThread;        // the latest run's thread; owned by the outermost stop while it waits
// The rest belongs to the window thread. The stop's wait delivers sent messages, and what they
// carry may start, stop or reconfigure work: while a stop waits, a start is only noted, for the
// code that owns the wait to carry out when it is done; once shutdown has begun, none happens.
bool stopWaiting = false;
bool startDeferred = false;
bool shutdownBegun = false; // from beginUpdateShutdown until the next start of the plugin
FetcherSlot current;
// Raised by a stop, lowered before a run's thread starts: the steps' long loops look at it.
AbortFlag stopAsked;
// What the latest run works on; written only while no worker thread exists.
UpdateRun run = {nullptr, false, nullptr};

// However many items are new, one update announces at most this many of a feed, and no more than
// the feed's "maxItems": a notification plugin shows each one, and a stop waits for each one.
constexpr int32_t maxAnnouncedPerFeed = 20;

void publishFetcher(HttpFetcher* fetcher) {
    SectionHold hold(current.lock);
    current.fetcher = fetcher;
    if (fetcher && current.stopRequested)
        fetcher->abort();
}

// The run's fetcher is published for aborts for exactly as long as it exists, however the run ends.
class FetcherPublication {
public:
    explicit FetcherPublication(HttpFetcher& fetcher) { publishFetcher(&fetcher); }
    ~FetcherPublication() { publishFetcher(nullptr); }
    FetcherPublication(const FetcherPublication&) = delete;
    FetcherPublication& operator=(const FetcherPublication&) = delete;
};

void endStepFailed(Feed& feed, const char* statusText, std::string&& reasons = std::string()) {
    {
        FeedLock lock;
        feed.endUpdate();
        feed.setErrorTitle(statusText);
        feed.failureReasons = std::move(reasons);
        run.report->feedsChanged();
    }
    run.report->showChanges();
}

uint64_t currentFileTime() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return (uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime;
}

// Positions of the parsed items whose links the feed lacked, in document order, at most limit of
// them. The feed's items change only on this thread, so they are read without the lock. False
// when the abort came first.
bool findNewItems(const Feed& feed, const Feed& parsed, int32_t limit, std::vector<int32_t>& positions) {
    LinkIndex previousLinks;
    if (!previousLinks.indexLinksOf(feed, stopAsked))
        return false;
    if (previousLinks.empty())
        return true;
    for (int32_t i = 0; i < parsed.itemCount() && static_cast<int32_t>(positions.size()) < limit; ++i) {
        if (stopAsked.raised())
            return false;
        if (!previousLinks.contains(parsed.itemAt(i).link.get()))
            positions.push_back(i);
    }
    return true;
}

// Only the storing is exclusive; the items it replaces leave with parsed, destroyed after the
// lock is let go. Gives the caption that the new items are announced with.
std::string storeDocument(Feed& feed, Feed& parsed) {
    std::string caption;
    {
        FeedLock lock;
        feed.endUpdate();
        feed.takeDocumentFrom(parsed);
        feed.lastStoredTime = currentFileTime();
        feed.failureReasons.clear();
        run.report->feedsChanged();
        caption = feed.caption();
    }
    run.report->showChanges();
    return caption;
}

// Each item's title is copied under the lock from the stored item and reported outside it. False
// when the abort came first.
bool announce(const Feed& feed, const std::string& caption, const std::vector<int32_t>& positions) {
    for (int32_t item : positions) {
        if (stopAsked.raised())
            return false;
        std::string title;
        {
            FeedLock lock;
            if (item >= feed.itemCount())
                return true;
            title = feed.itemAt(item).title.get();
        }
        run.report->newItem(caption.c_str(), title.c_str());
    }
    return true;
}

enum class StepEnd { next, last, aborted };

// One enabled feed's step, from marking its header to its announcements. The feed keeps the
// items it last read until a new document replaces them, and after a failure too.
StepEnd updateFeed(int32_t position, HttpFetcher& fetcher) {
    Feed* feed = nullptr; // outlives the run: a settings read stops it before replacing the feeds
    std::string url;
    int32_t announceLimit = 0;
    {
        FeedLock lock;
        if (position >= run.feeds->count())
            return StepEnd::last;
        feed = &run.feeds->at(position);
        if (!feed->enabled)
            return StepEnd::next;
        url = feed->url();
        announceLimit = feed->maxItems < 0 ? 0 : feed->maxItems;
        if (announceLimit > maxAnnouncedPerFeed)
            announceLimit = maxAnnouncedPerFeed;
        feed->beginUpdate();
        run.report->feedsChanged();
    }
    run.report->showChanges();
    try {
        Feed parsed("", "", true);
        const FeedFetch fetched = fetchFeed(fetcher, url.c_str(), parsed, stopAsked);
        if (fetched.outcome != FEED_STORED) {
            // A stop while reading ends the run as one while downloading does.
            const bool aborted = fetched.fetchResult == FETCH_ABORTED || stopAsked.raised();
            // Why it failed is worked out before the lock is taken; a stopped run does not wait for it.
            std::string reasons = aborted ? std::string() : failureReasons(fetcher, url.c_str(), fetched);
            endStepFailed(*feed,
                          aborted && fetched.fetchResult == FETCH_OK ? feedStatusText(FEED_DOWNLOAD_FAILED)
                                                                     : fetched.statusText,
                          std::move(reasons));
            return aborted ? StepEnd::aborted : StepEnd::next;
        }
        std::vector<int32_t> newItems;
        const bool searched = !run.announce || announceLimit == 0 || findNewItems(*feed, parsed, announceLimit, newItems);
        const std::string caption = storeDocument(*feed, parsed);
        if (!searched || !announce(*feed, caption, newItems))
            return StepEnd::aborted;
    } catch (const std::bad_alloc&) {
        // Out of memory: what the step built is gone with the unwinding; the response storage
        // goes too, and the run carries on with the next feed.
        fetcher.discardResponse();
        endStepFailed(*feed, feedStatusText(FEED_PARSE_ERROR));
    }
    return StepEnd::next;
}

DWORD runFeeds() {
    HttpFetcher fetcher;
    FetcherPublication publication(fetcher);
    for (int32_t position = 0;; ++position) {
        switch (updateFeed(position, fetcher)) {
        case StepEnd::next:    break;
        case StepEnd::last:    return 0;
        case StepEnd::aborted: return 1;
        }
    }
}

// The thread's entry: whatever escapes a run ends it, and the flag is cleared all the same.
DWORD WINAPI runUpdate(void*) {
    const DWORD exitCode = runBarred(DWORD{1}, runFeeds);
    running = false;
    return exitCode;
}

} // namespace

void startUpdate(const UpdateRun& nextRun) {
    if (shutdownBegun)
        return;
    if (stopWaiting) {
        startDeferred = true;
        return;
    }
    if (running.exchange(true))
        return;
    // A thread whose run has cleared the running flag touches nothing shared and sends nothing
    // any more, so waiting for it without delivering messages cannot be re-entered or deadlock.
    workerThread.join();
    run = nextRun;
    {
        SectionHold hold(current.lock);
        current.stopRequested = false;
    }
    stopAsked.lower();
    if (!workerThread.start(runUpdate, nullptr))
        running = false;
}

void stopUpdate() {
    if (!workerThread.started())
        return;
    {
        SectionHold hold(current.lock);
        current.stopRequested = true;
        if (current.fetcher)
            current.fetcher->abort();
    }
    stopAsked.raise();
    // A stop delivered by another stop's wait (a shutdown) must not return before the worker
    // has ended either, but the handle stays with the outer wait, which is still using it.
    if (stopWaiting) {
        workerThread.awaitDelivering();
        return;
    }
    stopWaiting = true;
    startDeferred = false;
    workerThread.awaitDelivering();
    stopWaiting = false;
    workerThread.forget();
}

bool updateStopWaiting() {
    return stopWaiting;
}

void beginUpdateShutdown() {
    shutdownBegun = true;
}

bool updateShutdownBegun() {
    return shutdownBegun;
}

bool takeDeferredStart() {
    const bool deferred = startDeferred;
    startDeferred = false;
    return deferred;
}

void resetUpdateWorker() {
    shutdownBegun = false;
    startDeferred = false;
}

bool updateRunning() {
    return running;
}
