// update_worker.cpp — the background update run: one run at a time, abortable, awaited at
// shutdown. The worker never holds the feed lock while it downloads, parses or sends, and the
// window thread keeps delivering sent messages while it waits for the worker, so a new-item
// broadcast in flight cannot leave the two threads waiting for each other.
// Winsock's header must come before windows.h.
#include "engine/http_fetcher.h"
#include "engine/update_worker.h"

#include "engine/bounded_format.h"
#include "engine/display_list.h"
#include "engine/feed_document_reader.h"
#include "engine/feed_lock.h"
#include "engine/feed_model.h"
#include "engine/feed_request.h"
#include "frame/content_hooks.h"
#include "frame/frame_state.h"
#include "frame/host_messages.h"
#include "view/feed_settings_record.h"

#include <atomic>
#include <cstring>
#include <memory>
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

// One feed's step after a successful download. Parsing and the search for new links run
// outside the lock, on what only this thread holds; only the storing is exclusive.
void storeDocument(int32_t position, const Feed& snapshot, const char* body,
                   std::vector<std::string>& announcements) {
    Feed parsed("", "", true);
    DocumentOutcome outcome = readFeedDocument(parsed, body);

    std::vector<std::string> newTitles;
    if (outcome == DOC_STORED && snapshot.itemCount() > 0) {
        for (int32_t i = 0; i < parsed.itemCount(); ++i) {
            const FeedItem& item = parsed.itemAt(i);
            if (!snapshot.findItemByLink(item.link.get()))
                newTitles.emplace_back(item.title.get());
        }
    }

    std::string caption;
    bool announce = false;
    {
        FeedLock lock;
        Feed& feed = feedList().at(position);
        if (outcome != DOC_STORED) {
            feed.setErrorTitle(outcome == DOC_PARSE_ERROR ? STATUS_PARSE_ERROR : STATUS_INVALID_FORMAT);
            rebuildDisplayList();
            return;
        }
        feed.setTitle(parsed.title());
        feed.setLink(parsed.link());
        feed.setDescription(parsed.description());
        feed.moveItemsFrom(parsed);
        rebuildDisplayList();
        announce = feedSettings().popupNotify;
        caption = feed.caption();
    }

    if (!announce)
        return;
    HWND window = frameState()->window;
    for (const std::string& title : newTitles) {
        char command[newItemCommandSize];
        formatNewItemCommand(command, window, caption.c_str(), title.c_str());
        announcements.emplace_back(command);
    }
}

void setErrorAndRebuild(int32_t position, const char* status) {
    FeedLock lock;
    feedList().at(position).setErrorTitle(status);
    rebuildDisplayList();
}

DWORD WINAPI runUpdate(void*) {
    bool aborted = false;
    {
        HttpFetcher fetcher;
        publishFetcher(&fetcher);
        for (int32_t position = 0;; ++position) {
            std::unique_ptr<Feed> snapshot;
            std::string url;
            {
                FeedLock lock;
                if (position >= feedList().count())
                    break;
                Feed& feed = feedList().at(position);
                if (!feed.enabled)
                    continue;
                snapshot = std::make_unique<Feed>(feed);
                url = feed.url();
                feed.clearItems();
                rebuildDisplayList();
            }

            int32_t result = fetcher.fetch(url.c_str(), feedRequestHeaders);
            if (result != FETCH_OK) {
                setErrorAndRebuild(position, STATUS_DOWNLOAD_FAILED);
                if (result == FETCH_ABORTED) {
                    aborted = true;
                    break;
                }
                continue;
            }
            int32_t length = 0;
            const char* body = fetcher.responseBody(&length);
            if (length == 0) {
                setErrorAndRebuild(position, STATUS_NO_DATA);
                continue;
            }
            std::vector<std::string> announcements;
            storeDocument(position, *snapshot, body, announcements);
            for (const std::string& command : announcements)
                sendBroadcast(command.c_str());
        }
        publishFetcher(nullptr);
    }
    running = false;
    return aborted ? 1 : 0;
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
    if (feedSettings().timerUpdate)
        startUpdate();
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
