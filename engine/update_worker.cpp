// update_worker.cpp — the background update run: one run at a time, abortable, awaited at
// shutdown. The worker never holds the feed lock while it downloads, parses or sends, and the
// window thread keeps delivering sent messages while it waits for the worker, so a new-item
// broadcast in flight cannot leave the two threads waiting for each other.
// Winsock's header must come before windows.h.
#include "engine/http_fetcher.h"
#include "engine/update_worker.h"

#include "engine/bounded_format.h"
#include "engine/display_list.h"
#include "engine/exception_barrier.h"
#include "engine/feed_document_reader.h"
#include "engine/feed_lock.h"
#include "engine/feed_model.h"
#include "engine/feed_request.h"
#include "engine/link_index.h"
#include "frame/content_hooks.h"
#include "frame/frame_state.h"
#include "frame/host_messages.h"
#include "view/feed_settings_record.h"

#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

struct FetcherSlot {
    CRITICAL_SECTION lock;
    HttpFetcher* fetcher = nullptr; // the running run's fetcher, guarded by lock
    bool stopRequested = false;     // guarded by lock; a run that publishes its fetcher late still sees it
    FetcherSlot() { InitializeCriticalSection(&lock); }
    ~FetcherSlot() { DeleteCriticalSection(&lock); }
};

std::atomic<bool> running{false}; // set by the window thread, cleared by the worker
HANDLE workerThread = nullptr;    // the latest run's thread; owned by the outermost stop while it waits
// The rest belongs to the window thread. The stop's wait delivers sent messages, and what they
// carry may start, stop or reconfigure work: while a stop waits, a start is only noted, for the
// code that owns the wait to carry out when it is done; once shutdown has begun, none happens.
bool stopWaiting = false;
bool startDeferred = false;
bool shutdownBegun = false; // from contentShutdown until the next start of the plugin
FetcherSlot current;

void publishFetcher(HttpFetcher* fetcher) {
    EnterCriticalSection(&current.lock);
    current.fetcher = fetcher;
    if (fetcher && current.stopRequested)
        fetcher->abort();
    LeaveCriticalSection(&current.lock);
}

std::string sanitised(const char* text) {
    std::string out = text ? text : "";
    for (char& c : out) {
        if (c == '"')
            c = '\'';
    }
    return out;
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

// One feed's step after a successful download. Parsing and the search for new links run
// outside the lock, on what only this thread holds; only the storing is exclusive.
void storeDocument(int32_t position, const LinkIndex* previousLinks, const char* body, NewItems& newItems) {
    Feed parsed("", "", true);
    DocumentOutcome outcome = readFeedDocument(parsed, body);

    if (outcome == DOC_STORED && previousLinks && !previousLinks->empty()) {
        for (int32_t i = 0; i < parsed.itemCount(); ++i) {
            if (!previousLinks->contains(parsed.itemAt(i).link.get()))
                newItems.positions.push_back(i);
        }
    }

    FeedLock lock;
    Feed& feed = feedList().at(position);
    if (outcome != DOC_STORED) {
        feed.setErrorTitle(outcome == DOC_PARSE_ERROR ? STATUS_PARSE_ERROR : STATUS_INVALID_FORMAT);
        rebuildDisplayList();
        return;
    }
    feed.takeDocumentFrom(parsed);
    rebuildDisplayList();
    if (!newItems.positions.empty())
        newItems.caption = feed.caption();
}

// Each command is composed under the lock from the stored item and sent outside it.
void announce(int32_t position, const NewItems& newItems) {
    HWND window = frameState()->window;
    for (int32_t item : newItems.positions) {
        char command[newItemCommandSize];
        {
            FeedLock lock;
            // The feeds outlive the run (a settings read waits for it); checked all the same.
            if (position >= feedList().count() || item >= feedList().at(position).itemCount())
                return;
            formatNewItemCommand(command, window, newItems.caption.c_str(),
                                 feedList().at(position).itemAt(item).title.get());
        }
        sendBroadcast(command);
    }
}

void setErrorAndRebuild(int32_t position, const char* status) {
    FeedLock lock;
    feedList().at(position).setErrorTitle(status);
    rebuildDisplayList();
}

enum class StepEnd { next, last, aborted };

// One enabled feed's step, from its snapshot to its announcements.
StepEnd updateFeed(int32_t position, HttpFetcher& fetcher) {
    // Only the links of the items before the update are ever asked for, and only when new items
    // are announced: the items move out of the feed (no copy), and only their links are kept.
    Feed snapshot("", "", false);
    bool announcing = false;
    std::string url;
    {
        FeedLock lock;
        if (position >= feedList().count())
            return StepEnd::last;
        Feed& feed = feedList().at(position);
        if (!feed.enabled)
            return StepEnd::next;
        url = feed.url();
        announcing = feedSettings().popupNotify;
        if (announcing)
            snapshot.moveItemsFrom(feed);
        else
            feed.clearItems();
        rebuildDisplayList();
    }
    try {
        LinkIndex previousLinks;
        previousLinks.takeLinksOf(snapshot);

        int32_t result = fetcher.fetch(url.c_str(), feedRequestHeaders);
        if (result != FETCH_OK) {
            setErrorAndRebuild(position, STATUS_DOWNLOAD_FAILED);
            return result == FETCH_ABORTED ? StepEnd::aborted : StepEnd::next;
        }
        int32_t length = 0;
        const char* body = fetcher.responseBody(&length);
        if (length == 0) {
            setErrorAndRebuild(position, STATUS_NO_DATA);
            return StepEnd::next;
        }
        NewItems newItems;
        storeDocument(position, announcing ? &previousLinks : nullptr, body, newItems);
        announce(position, newItems);
    } catch (const std::bad_alloc&) {
        // Out of memory: what the step built is gone with the unwinding; the response storage
        // goes too, and the run carries on with the next feed.
        fetcher.discardResponse();
        setErrorAndRebuild(position, STATUS_PARSE_ERROR);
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

// Waits for a thread while delivering the messages that other threads send to this one. A sent
// message that this thread has already noticed (a queue status check) no longer counts as new,
// so the wait asks for any waiting one.
void awaitThread(HANDLE thread) {
    for (;;) {
        DWORD woken = MsgWaitForMultipleObjectsEx(1, &thread, INFINITE, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
        if (woken != WAIT_OBJECT_0 + 1)
            return;
        MSG message;
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

// A thread whose run has cleared the running flag touches nothing shared and sends nothing any
// more, so waiting for it without delivering messages cannot be re-entered or deadlock.
void releaseEndedWorker() {
    if (!workerThread)
        return;
    WaitForSingleObject(workerThread, INFINITE);
    CloseHandle(workerThread);
    workerThread = nullptr;
}

} // namespace

void startUpdate() {
    if (shutdownBegun)
        return;
    if (stopWaiting) {
        startDeferred = true;
        return;
    }
    if (running.exchange(true))
        return;
    releaseEndedWorker();
    EnterCriticalSection(&current.lock);
    current.stopRequested = false;
    LeaveCriticalSection(&current.lock);
    workerThread = CreateThread(nullptr, 0, runUpdate, nullptr, 0, nullptr);
    if (!workerThread)
        running = false;
}

void stopUpdate() {
    if (!workerThread)
        return;
    EnterCriticalSection(&current.lock);
    current.stopRequested = true;
    if (current.fetcher)
        current.fetcher->abort();
    LeaveCriticalSection(&current.lock);
    // A stop delivered by another stop's wait (a shutdown) must not return before the worker
    // has ended either, but the handle stays with the outer wait, which is still using it.
    if (stopWaiting) {
        awaitThread(workerThread);
        return;
    }
    stopWaiting = true;
    startDeferred = false;
    awaitThread(workerThread);
    stopWaiting = false;
    CloseHandle(workerThread);
    workerThread = nullptr;
}

bool updateStopWaiting() {
    return stopWaiting;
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

void CALLBACK updateTimerProc(HWND, UINT, UINT_PTR, DWORD) {
    runBarred([] {
        if (feedSettings().timerUpdate)
            startUpdate();
    });
}

void formatNewItemCommand(char (&command)[newItemCommandSize], HWND window, const char* caption, const char* title) {
    char head[64];
    std::string text = formatBounded(head, "@Chimebox.addevent %lu \"",
                                     static_cast<unsigned long>(reinterpret_cast<uintptr_t>(window)));
    text += sanitised(caption) + ": " + sanitised(title);
    if (text.size() > newItemCommandSize - 2)
        text.resize(newItemCommandSize - 2);
    text += '"';
    std::memcpy(command, text.c_str(), text.size() + 1);
}

void contentShutdown() {
    // Whatever the wait below delivers, nothing arms a timer or starts a run from here on.
    shutdownBegun = true;
    FeedSettings& settings = feedSettings();
    KillTimer(nullptr, settings.timerId);
    settings.timerId = 0;
    stopUpdate();
    if (settings.separatorPen) {
        DeleteObject(settings.separatorPen);
        settings.separatorPen = nullptr;
    }
}
