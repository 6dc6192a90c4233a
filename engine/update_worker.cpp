// update_worker.cpp — the background update run: one run at a time, abortable, awaited at
// shutdown. The run's thread starts the feeds' downloads side by side in list order (a
// DownloadPool) and reads each finished one itself, so documents are parsed one at a time; each
// feed is stored, shown and announced as soon as its own download is read. The worker never
// holds the feed lock while it downloads, parses, has a change shown or reports new items
// (which the content sends as broadcasts), and the window thread keeps delivering sent messages
// while it waits for the worker, so a broadcast in flight cannot leave the two threads waiting
// for each other.
// Winsock's header must come before windows.h.
#include "engine/download_pool.h"
#include "engine/update_worker.h"

#include "engine/abort_flag.h"
#include "engine/failure_reasons.h"
#include "engine/feed_fetch.h"
#include "engine/feed_lock.h"
#include "engine/feed_model.h"
#include "engine/link_index.h"
#include "kit/exception_barrier.h"
#include "kit/owners.h"

#include <atomic>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

struct PoolSlot {
    CriticalSection lock;
    DownloadPool* pool = nullptr; // the running run's downloads, guarded by lock
    bool stopRequested = false;   // guarded by lock; a run that publishes its pool late still sees it
};

std::atomic<bool> running{false}; // set by the window thread, cleared by the worker
WorkerThread workerThread;        // the latest run's thread; owned by the outermost stop while it waits
// The rest belongs to the window thread. The stop's wait delivers sent messages, and what they
// carry may start, stop or reconfigure work: while a stop waits, a start is only noted, for the
// code that owns the wait to carry out when it is done; once shutdown has begun, none happens.
bool stopWaiting = false;
bool startDeferred = false;
bool shutdownBegun = false; // from beginUpdateShutdown until the next start of the plugin
PoolSlot current;
// Raised by a stop, lowered before a run's thread starts: the steps' long loops look at it.
AbortFlag stopAsked;
// What the latest run works on; written only while no worker thread exists.
UpdateRun run = {nullptr, false, nullptr};

// However many items are new, one update announces at most this many of a feed, and no more than
// the feed's "maxItems": a notification plugin shows each one, and a stop waits for each one.
constexpr int32_t maxAnnouncedPerFeed = 20;
// How long the run waits for a download at a time before it looks at the stop again.
constexpr DWORD waitStepMs = 50;

void publishPool(DownloadPool* pool) {
    SectionHold hold(current.lock);
    current.pool = pool;
    if (pool && current.stopRequested)
        pool->abortAll();
}

// The run's downloads are published for aborts for exactly as long as they exist, however the
// run ends.
class PoolPublication {
public:
    explicit PoolPublication(DownloadPool& pool) { publishPool(&pool); }
    ~PoolPublication() { publishPool(nullptr); }
    PoolPublication(const PoolPublication&) = delete;
    PoolPublication& operator=(const PoolPublication&) = delete;
};

// An enabled feed of the list on its way through the run.
struct Step {
    Feed* feed = nullptr; // outlives the run: a settings read stops it before replacing the feeds
    int32_t announceLimit = 0;
    std::string url;
    std::string hostKey;
};

// What the run's thread keeps between the downloads.
struct Schedule {
    DownloadPool pool;
    int32_t nextPosition = 0;
    bool listEnded = false;
    std::vector<Step> waiting; // reached in list order while their host had no room
    Step started[downloadSlots]; // the feed of each busy slot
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

enum class Reached { feed, disabled, end };

// The feed at position, with what its step needs copied under the lock.
Reached reachFeed(int32_t position, Step& step) {
    FeedLock lock;
    if (position >= run.feeds->count())
        return Reached::end;
    Feed& feed = run.feeds->at(position);
    if (!feed.enabled)
        return Reached::disabled;
    step.feed = &feed;
    step.url = feed.url();
    step.announceLimit = feed.maxItems < 0 ? 0 : feed.maxItems;
    if (step.announceLimit > maxAnnouncedPerFeed)
        step.announceLimit = maxAnnouncedPerFeed;
    return Reached::feed;
}

// Marks the feed's header and hands its address to a free slot, whose host has room.
void beginDownload(Schedule& schedule, Step&& step) {
    {
        FeedLock lock;
        // A feed that waited for its host may have been switched off meanwhile.
        if (!step.feed->enabled)
            return;
        step.feed->beginUpdate();
        run.report->feedsChanged();
    }
    run.report->showChanges();
    const int32_t slot = schedule.pool.start(std::move(step.url), std::move(step.hostKey));
    if (slot < 0) {
        endStepFailed(*step.feed, feedStatusText(FEED_DOWNLOAD_FAILED));
        return;
    }
    schedule.started[slot] = std::move(step);
}

// Fills the free slots in list order: first the feeds that waited for their host, then the
// next ones of the list; a feed whose host has no room waits, and those after it go first.
void fillSlots(Schedule& schedule) {
    for (size_t i = 0; i < schedule.waiting.size() && !schedule.pool.full() && !stopAsked.raised();) {
        if (!schedule.pool.hostHasRoom(schedule.waiting[i].hostKey)) {
            ++i;
            continue;
        }
        Step step = std::move(schedule.waiting[i]);
        schedule.waiting.erase(schedule.waiting.begin() + static_cast<std::ptrdiff_t>(i));
        beginDownload(schedule, std::move(step));
    }
    while (!schedule.listEnded && !schedule.pool.full() && !stopAsked.raised()) {
        Step step;
        switch (reachFeed(schedule.nextPosition++, step)) {
        case Reached::end: schedule.listEnded = true; break;
        case Reached::disabled: break;
        case Reached::feed:
            step.hostKey = downloadHostKey(step.url.c_str());
            if (schedule.pool.hostHasRoom(step.hostKey))
                beginDownload(schedule, std::move(step));
            else
                schedule.waiting.push_back(std::move(step));
            break;
        }
    }
}

// Memory that runs out while the next feeds are reached leaves them for the next run; the
// feeds already downloading go on.
void startDownloads(Schedule& schedule) {
    try {
        fillSlots(schedule);
    } catch (const std::bad_alloc&) {
        schedule.listEnded = true;
        schedule.waiting.clear();
    }
}

// A finished download's reading, storing and announcing. The feed keeps the items it last read
// until a new document replaces them, and after a failure too. A download that finished after
// the stop is not read: it ends as an aborted one does.
void readDownload(const Step& step, HttpFetcher& fetcher, int32_t fetchResult, const char* url) {
    Feed& feed = *step.feed;
    if (stopAsked.raised()) {
        endStepFailed(feed, feedStatusText(FEED_DOWNLOAD_FAILED));
        return;
    }
    try {
        Feed parsed("", "", true);
        const FeedFetch fetched = readFetchedFeed(fetcher, fetchResult, url, parsed, stopAsked);
        if (fetched.outcome != FEED_STORED) {
            // A stop while reading ends the run as one while downloading does.
            const bool aborted = fetched.fetchResult == FETCH_ABORTED || stopAsked.raised();
            // Why it failed is worked out before the lock is taken; a stopped run does not wait for it.
            std::string reasons = aborted ? std::string() : failureReasons(fetcher, url, fetched);
            endStepFailed(feed,
                          aborted && fetched.fetchResult == FETCH_OK ? feedStatusText(FEED_DOWNLOAD_FAILED)
                                                                     : fetched.statusText,
                          std::move(reasons));
            return;
        }
        std::vector<int32_t> newItems;
        const bool searched =
            !run.announce || step.announceLimit == 0 || findNewItems(feed, parsed, step.announceLimit, newItems);
        const std::string caption = storeDocument(feed, parsed);
        if (searched)
            announce(feed, caption, newItems);
    } catch (const std::bad_alloc&) {
        // Out of memory: what the step built is gone with the unwinding; the response storage
        // goes too, and the run carries on with the next feed.
        fetcher.discardResponse();
        endStepFailed(feed, feedStatusText(FEED_PARSE_ERROR));
    }
}

// After a stop no download starts, and those in flight end within a wait step of their fetch:
// each of their feeds ends with the download's status before the run does.
DWORD runFeeds() {
    // On the heap: six fetchers' work buffers would take the stack the parser's nesting needs.
    std::unique_ptr<Schedule> schedule(new (std::nothrow) Schedule());
    if (!schedule)
        return 1;
    PoolPublication publication(schedule->pool);
    for (;;) {
        startDownloads(*schedule);
        if (schedule->pool.idle())
            return stopAsked.raised() ? 1 : 0;
        const int32_t slot = schedule->pool.awaitFinished(waitStepMs);
        if (slot < 0)
            continue;
        readDownload(schedule->started[slot], schedule->pool.fetcher(slot), schedule->pool.result(slot),
                     schedule->pool.url(slot));
        schedule->pool.release(slot);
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
    // Raised first, so that a run which sees a download aborted starts no other.
    stopAsked.raise();
    {
        SectionHold hold(current.lock);
        current.stopRequested = true;
        if (current.pool)
            current.pool->abortAll();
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
