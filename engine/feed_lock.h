// feed_lock.h — the one lock between the window thread and the update worker.
//
// The worker holds it only while it changes a feed and has the change reported, and while it
// copies what it reads of a feed; it never holds it while it downloads, parses or reports new
// items. The window thread holds it while it reads or changes the feed list, the feeds or the
// display list (painting, input, menus, commands, settings read). The lock is not recursive:
// nothing done under it takes it again. In particular a change made under it only posts its
// redraw, so the painting, which takes the lock, runs after the change has let it go.
#pragma once

#include "engine/owners.h"

class FeedLock {
public:
    FeedLock();
    FeedLock(const FeedLock&) = delete;
    FeedLock& operator=(const FeedLock&) = delete;

private:
    ExclusiveHold hold;
};
