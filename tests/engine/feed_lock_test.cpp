// feed_lock_test.cpp — the feed lock is given back at the end of its scope, and the watch over
// one thread's waits times that thread's waits alone.
#include "engine/feed_lock.h"
#include "kit/owners.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

constexpr DWORD generousMs = 10000;
// Far longer than the watched thread needs to start waiting once it is told the lock is held.
constexpr DWORD holdMs = 500;

struct Holder {
    Handle held{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    double longestSeen = -1; // what longestFeedLockWaitMs answers on the holder's thread
};

DWORD WINAPI holdTheLock(void* argument) {
    auto* holder = static_cast<Holder*>(argument);
    {
        FeedLock lock;
        SetEvent(holder->held.get());
        Sleep(holdMs);
    }
    holder->longestSeen = longestFeedLockWaitMs();
    return 0;
}

DWORD WINAPI takeTheLock(void*) {
    FeedLock lock;
    return 0;
}

TEST(FeedLockTest, IsGivenBackAtTheEndOfItsScope) {
    { FeedLock lock; }
    WorkerThread other;
    ASSERT_TRUE(other.start(takeTheLock, nullptr));
    EXPECT_EQ(WaitForSingleObject(other.get(), generousMs), static_cast<DWORD>(WAIT_OBJECT_0));
}

TEST(FeedLockTest, TheWatchTimesTheWatchedThreadsWaitsAlone) {
    watchFeedLockWaits();
    EXPECT_EQ(longestFeedLockWaitMs(), 0.0) << "a watch starts from 0";
    Holder holder;
    ASSERT_TRUE(holder.held.get());
    WorkerThread other;
    ASSERT_TRUE(other.start(holdTheLock, &holder));
    ASSERT_EQ(WaitForSingleObject(holder.held.get(), generousMs), static_cast<DWORD>(WAIT_OBJECT_0));
    { FeedLock lock; } // waits for the other thread's hold
    other.join();

    EXPECT_GT(longestFeedLockWaitMs(), 0.0) << "the wait for the other thread's hold was not timed";
    EXPECT_EQ(holder.longestSeen, 0.0) << "another thread than the watched one was answered";
    watchFeedLockWaits();
    EXPECT_EQ(longestFeedLockWaitMs(), 0.0) << "a new watch starts from 0 again";
}

} // namespace
