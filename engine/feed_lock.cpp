// feed_lock.cpp — the slim reader/writer lock behind FeedLock, taken exclusively. It needs no
// set-up or clean-up, so it is usable for as long as the library is loaded.
#include "engine/feed_lock.h"

namespace {
SRWLOCK feedSection = SRWLOCK_INIT;
} // namespace

FeedLock::FeedLock() : hold(feedSection) {}
