// feed_lock.h — the one lock between the window thread and the update worker.
//
// The worker holds it only while it changes a feed and has the change reported, and while it
// copies what it reads of a feed; it never holds it while it downloads, parses or reports new
// items. A feed's items are changed by the worker alone, so the worker reads them without it. The window thread holds it while it reads or changes the feed list, the feeds or the
// display list (painting, input, menus, commands, settings read). The lock is not recursive:
// nothing done under it takes it again. In particular a change made under it only posts its
// redraw (the worker's, once it has let the lock go), so the painting, which takes the lock,
// runs after the change has let it go.
#pragma once

#include "kit/owners.h"

#include <cstdint>

// Held from its making to the end of its scope.
class FeedLock {
public:
    FeedLock();

private:
    int64_t waitStart; // the watched thread's counter before it waits; -1 on every other thread
    ExclusiveHold hold;
};

// For measuring how long one thread (in the benchmark, the window thread) waits for the lock:
// from this call on, the calling thread's waits are timed and the longest is kept, and the mark
// starts again at 0. No other thread's waits are timed; in the plugin no thread's are.
void watchFeedLockWaits();
// The calling thread's longest wait since its watchFeedLockWaits, in milliseconds; 0 when it
// is not the watched thread.
double longestFeedLockWaitMs();
