// update_worker.cpp — the background update run: one run at a time, abortable, awaited at
// shutdown. The worker never holds the feed lock while it downloads, parses, has a change shown
// or reports new items (which the content sends as broadcasts), and the window thread keeps
// delivering sent messages while it waits for the worker, so a broadcast in flight cannot leave
// the two threads waiting for each other.
// Winsock's header must come before windows.h.
#include "engine/http_fetcher.h"
#include "engine/update_worker.h"

#include "engine/exception_barrier.h"
#include "engine/feed_fetch.h"
#include "engine/feed_lock.h"
#include "engine/feed_model.h"
#include "engine/link_index.h"
#include "engine/owners.h"

#include <atomic>
#include <new>
#include <string>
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
// What the latest run works on; written only while no worker thread exists.
UpdateRun run = {nullptr, false, nullptr};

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

// What one feed's step leaves to announce: positions of the feed's new items.
struct NewItems {
    std::string caption;
    std::vector<int32_t> positions;
};

void setErrorAndReport(int32_t position, const char* statusText) {
    {
        FeedLock lock;
        run.feeds->at(position).setErrorTitle(statusText);
        run.report->feedsChanged();
    }
    run.report->showChanges();
}

uint64_t currentFileTime() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return (uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime;
}

// One feed's step after a successful read. The search for new links runs outside the lock, on
// what only this thread holds; only the storing is exclusive.
void storeDocument(int32_t position, const LinkIndex* previousLinks, Feed& parsed, NewItems& newItems) {
    if (previousLinks && !previousLinks->empty()) {
        for (int32_t i = 0; i < parsed.itemCount(); ++i) {
            if (!previousLinks->contains(parsed.itemAt(i).link.get()))
                newItems.positions.push_back(i);
        }
    }
    {
        FeedLock lock;
        Feed& feed = run.feeds->at(position);
        feed.takeDocumentFrom(parsed);
        feed.lastStoredTime = currentFileTime();
        run.report->feedsChanged();
        if (!newItems.positions.empty())
            newItems.caption = feed.caption();
    }
    run.report->showChanges();
}

// Each item's title is copied under the lock from the stored item and reported outside it.
void announce(int32_t position, const NewItems& newItems) {
    for (int32_t item : newItems.positions) {
        std::string title;
        {
            FeedLock lock;
            // The feeds outlive the run (a settings read waits for it); checked all the same.
            if (position >= run.feeds->count() || item >= run.feeds->at(position).itemCount())
                return;
            title = run.feeds->at(position).itemAt(item).title.get();
        }
        run.report->newItem(newItems.caption.c_str(), title.c_str());
    }
}

enum class StepEnd { next, last, aborted };

// One enabled feed's step, from its snapshot to its announcements.
StepEnd updateFeed(int32_t position, HttpFetcher& fetcher) {
    // Only the links of the items before the update are ever asked for, and only when new items
    // are announced: the items move out of the feed (no copy), and only their links are kept.
    // Whether kept or not, the items are destroyed after the lock is let go.
    Feed snapshot("", "", false);
    std::string url;
    {
        FeedLock lock;
        if (position >= run.feeds->count())
            return StepEnd::last;
        Feed& feed = run.feeds->at(position);
        if (!feed.enabled)
            return StepEnd::next;
        url = feed.url();
        snapshot.moveItemsFrom(feed);
        run.report->feedsChanged();
    }
    run.report->showChanges();
    try {
        LinkIndex previousLinks;
        if (run.announce)
            previousLinks.takeLinksOf(snapshot);
        else
            snapshot.clearItems();

        Feed parsed("", "", true);
        const FeedFetch fetched = fetchFeed(fetcher, url.c_str(), parsed);
        if (fetched.outcome != FEED_STORED) {
            setErrorAndReport(position, fetched.statusText);
            return fetched.fetchResult == FETCH_ABORTED ? StepEnd::aborted : StepEnd::next;
        }
        NewItems newItems;
        storeDocument(position, run.announce ? &previousLinks : nullptr, parsed, newItems);
        announce(position, newItems);
    } catch (const std::bad_alloc&) {
        // Out of memory: what the step built is gone with the unwinding; the response storage
        // goes too, and the run carries on with the next feed.
        fetcher.discardResponse();
        setErrorAndReport(position, feedStatusText(FEED_PARSE_ERROR));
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
