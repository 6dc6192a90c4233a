// feed_lock.h — the one lock between the window thread and the update worker.
//
// The worker holds it only while it changes a feed and rebuilds the display list, and while it
// copies what it reads of a feed; it never holds it while it downloads, parses or sends. The
// window thread holds it while it reads or changes the feed list, the feeds or the display list
// (painting, input, menus, commands, settings read). Redraws that the worker requests are
// carried out on the window thread, so the surface is only ever touched there. The lock is
// recursive: a redraw composed on the window thread inside a locked section paints again.
#pragma once

#include <windows.h>

class FeedLock {
public:
    FeedLock();
    ~FeedLock();
    FeedLock(const FeedLock&) = delete;
    FeedLock& operator=(const FeedLock&) = delete;
};
