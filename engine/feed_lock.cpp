// feed_lock.cpp — the critical section behind FeedLock, alive as long as the library.
#include "engine/feed_lock.h"

namespace {
struct FeedSection {
    CRITICAL_SECTION section;
    FeedSection() { InitializeCriticalSection(&section); }
    ~FeedSection() { DeleteCriticalSection(&section); }
};
FeedSection feedSection;
} // namespace

FeedLock::FeedLock() {
    EnterCriticalSection(&feedSection.section);
}

FeedLock::~FeedLock() {
    LeaveCriticalSection(&feedSection.section);
}
