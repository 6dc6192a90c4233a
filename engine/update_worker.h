// update_worker.h — the background update run: one run at a time, abortable, awaited at
// shutdown. A run downloads several feeds side by side on threads of its own and parses them
// one at a time on the worker thread; nothing of it runs on the caller's thread.
#pragma once

#include <windows.h>

class FeedList;

// What a run tells its starter, on the worker thread.
class UpdateReport {
public:
    // A feed of the list has just changed: called with the feed lock held, so that whatever
    // borrows the feeds' texts can be refilled before anything reads them again. It must not wait
    // for another thread.
    virtual void feedsChanged() = 0;
    // After each feedsChanged, once the lock is let go: the change is ready to be shown. Asking
    // for a redraw costs more than the refill, and the paint it brings takes the lock, so neither
    // happens while the lock is held. It must not wait for another thread either.
    virtual void showChanges() = 0;
    // One new item of the feed with this caption, in document order; called with no lock held,
    // so it may wait for the window thread.
    virtual void newItem(const char* caption, const char* title) = 0;

protected:
    ~UpdateReport() = default;
};

// What a run works on. The feeds and the report outlive the run: whoever replaces or destroys
// them stops the run first.
struct UpdateRun {
    FeedList* feeds;
    bool announce; // report the items whose links the feed lacked before its update
    UpdateReport* report;
};

// Starts a run unless one is in progress; a request during a run is not queued. While a stop
// waits the request is deferred (see takeDeferredStart); after shutdown has begun it is refused.
void startUpdate(const UpdateRun& run);
// Aborts the running downloads and waits until the worker thread has ended, delivering messages
// sent to this thread meanwhile (the worker may be sending a broadcast through the host). Safe
// to re-enter from what it delivers: a nested stop waits for the same thread.
void stopUpdate();
// True while stopUpdate waits. Work that the wait delivers and that would reconfigure the
// worker is left to the code that owns the wait.
bool updateStopWaiting();
// From here until resetUpdateWorker no run starts; the caller then stops the running one.
void beginUpdateShutdown();
// True from beginUpdateShutdown until resetUpdateWorker: no timer, no run.
bool updateShutdownBegun();
// Whether a start was asked for while the latest stop waited; forgets it.
bool takeDeferredStart();
// At the plugin's start: forgets the previous shutdown and any deferred start.
void resetUpdateWorker();
// True from startUpdate until the run's thread no longer touches shared data.
bool updateRunning();
