// owners_test.cpp — each owner in the kit gives back what it holds when its scope ends, checked
// through the system (GetCurrentObject, GetObjectType, a second thread trying the lock), not
// through the owner's own view of itself.
#include <winsock2.h>
#include <windows.h>

#include "kit/owners.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// The tests here keep a raw handle outside an inner block, let the owner's block end, and then ask
// the system about that value. Locks are tried from a second thread through fromAnotherThread,
// which also plays the other holder of a shared record. The audit tests gather reports in
// auditReports through a hook that their fixture installs and removes. The thread tests watch
// flags and events that the worker sets at its end. Before any of that, these assertions refuse
// copying at compile time, since two owners of one handle would both release it.
static_assert(!std::is_copy_constructible<Handle>::value && !std::is_copy_assignable<Handle>::value, "");
static_assert(!std::is_copy_constructible<Socket>::value && !std::is_copy_assignable<Socket>::value, "");
static_assert(!std::is_copy_constructible<CriticalSection>::value, "");
static_assert(!std::is_copy_constructible<SectionHold>::value, "");
static_assert(!std::is_copy_constructible<ExclusiveHold>::value, "");
static_assert(!std::is_copy_constructible<SharedHold>::value, "");
static_assert(!std::is_copy_constructible<WorkerThread>::value && !std::is_copy_assignable<WorkerThread>::value, "");
static_assert(!std::is_copy_constructible<LeavableThread>::value && !std::is_copy_assignable<LeavableThread>::value, "");
static_assert(!std::is_copy_constructible<SharedRecord<int>>::value && !std::is_copy_assignable<SharedRecord<int>>::value,
              "");
static_assert(!std::is_copy_constructible<GdiObject<HBITMAP>>::value && !std::is_copy_assignable<GdiObject<HPEN>>::value,
              "");
static_assert(!std::is_copy_constructible<MemoryDC>::value && !std::is_copy_constructible<WindowDC>::value, "");
static_assert(!std::is_copy_constructible<PaintSession>::value && !std::is_copy_constructible<Selection>::value, "");
static_assert(!std::is_copy_constructible<SystemObject<HANDLE, void (*)(HANDLE)>>::value, "");

// A ceiling, not a delay: a wait returns as soon as its object is signalled, so the full time
// passes only when something hangs.
const DWORD generousMs = 10000;

// Runs test on another thread and answers what it returned; false if it did not end in time.
// Bare handles here and below: the owners under test do not serve the test's own helpers.
template <class Test> struct ThreadCall {
    // Points at the parameter of fromAnotherThread, whose frame waits while the thread runs the
    // callable.
    Test* test;
    bool result;
};

template <class Test> DWORD WINAPI runThreadCall(void* argument) {
    ThreadCall<Test>* call = static_cast<ThreadCall<Test>*>(argument);
    call->result = (*call->test)();
    return 0;
}

// A false can also mean that the thread did not start or did not end in time. The lock test
// therefore follows each refusal it expects with a success it expects from the same callable.
template <class Test> bool fromAnotherThread(Test test) {
    ThreadCall<Test> call = {&test, false};
    HANDLE thread = CreateThread(nullptr, 0, runThreadCall<Test>, &call, 0, nullptr);
    if (!thread)
        return false;
    bool ended = WaitForSingleObject(thread, generousMs) == WAIT_OBJECT_0;
    CloseHandle(thread);
    // The result is read only after the wait has seen the thread end; the short circuit keeps a
    // running thread's result out of reach.
    return ended && call.result;
}

TEST(GdiOwnersTest, SelectionPutsThePreviousObjectBack) {
    MemoryDC memory(nullptr);
    ASSERT_NE(memory.get(), nullptr);
    // Read before anything is selected: these are the objects a new memory context starts with,
    // and the ones that must be back at the end.
    const HGDIOBJ stockBitmap = GetCurrentObject(memory.get(), OBJ_BITMAP);
    const HGDIOBJ stockPen = GetCurrentObject(memory.get(), OBJ_PEN);
    GdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(memory.get(), 4, 4));
    GdiObject<HPEN> pen(CreatePen(PS_SOLID, 1, RGB(1, 2, 3)));
    ASSERT_NE(bitmap.get(), nullptr);
    ASSERT_NE(pen.get(), nullptr);
    {
        // A context holds one object of each kind, so the two selections do not displace each
        // other, and each has its own previous object to put back.
        Selection bitmapSelection(memory.get(), bitmap.get());
        Selection penSelection(memory.get(), pen.get());
        EXPECT_EQ(GetCurrentObject(memory.get(), OBJ_BITMAP), bitmap.get());
        EXPECT_EQ(GetCurrentObject(memory.get(), OBJ_PEN), pen.get());
    }
    EXPECT_EQ(GetCurrentObject(memory.get(), OBJ_BITMAP), stockBitmap);
    EXPECT_EQ(GetCurrentObject(memory.get(), OBJ_PEN), stockPen);
    {
        // Null is what a failed creation hands over: the selection must change nothing, neither
        // now nor when it ends.
        Selection nothing(memory.get(), nullptr);
        EXPECT_EQ(GetCurrentObject(memory.get(), OBJ_BITMAP), stockBitmap);
    }
    EXPECT_EQ(GetCurrentObject(memory.get(), OBJ_BITMAP), stockBitmap);
}

TEST(GdiOwnersTest, ObjectsAndContextsAreDeletedAtTheEndOfTheirScope) {
    HBITMAP bitmapSeen = nullptr;
    HDC memorySeen = nullptr;
    {
        WindowDC screen;
        ASSERT_NE(screen.get(), nullptr);
        MemoryDC memory(screen.get());
        GdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(screen.get(), 4, 4));
        bitmapSeen = bitmap.get();
        memorySeen = memory.get();
        EXPECT_EQ(GetObjectType(bitmapSeen), static_cast<DWORD>(OBJ_BITMAP));
        EXPECT_EQ(GetObjectType(memorySeen), static_cast<DWORD>(OBJ_MEMDC));
    }
    // GetObjectType answers 0 for a handle that names no object. Nothing may be created between
    // the end of the block and these checks, because GDI can give a freed handle value out again.
    EXPECT_EQ(GetObjectType(bitmapSeen), 0u);
    EXPECT_EQ(GetObjectType(memorySeen), 0u);
}

TEST(GdiOwnersTest, ResetDeletesTheOldObjectAndSwapExchanges) {
    GdiObject<HBRUSH> first(CreateSolidBrush(RGB(1, 1, 1)));
    GdiObject<HBRUSH> second(CreateSolidBrush(RGB(2, 2, 2)));
    const HBRUSH firstSeen = first.get();
    const HBRUSH secondSeen = second.get();
    first.swap(second);
    EXPECT_EQ(first.get(), secondSeen);
    EXPECT_EQ(second.get(), firstSeen);
    // After the swap second holds the brush made first, so this reset must delete firstSeen and
    // leave secondSeen, now in first, alive.
    second.reset();
    EXPECT_EQ(second.get(), nullptr);
    EXPECT_EQ(GetObjectType(firstSeen), 0u);
    EXPECT_EQ(GetObjectType(secondSeen), static_cast<DWORD>(OBJ_BRUSH));
}

// What the owners reported through the audit hook, each report with whether the object or
// context still existed then: a release reported after the deletion could check nothing.
struct AuditReport {
    char what; // 'o' object taken, 'O' object released, 'd' context taken, 'D' context released
    HGDIOBJ handle;
    bool alive;
};
std::vector<AuditReport> auditReports;

// Kept at namespace scope because gdiAuditHooks is given its address. The lambdas capture nothing
// and append to the shared vector without a lock, so the reporting owners have to stay on one
// thread.
const GdiAuditHooks recordingHooks = {
    [](HGDIOBJ object) { auditReports.push_back({'o', object, GetObjectType(object) != 0}); },
    [](HGDIOBJ object) { auditReports.push_back({'O', object, GetObjectType(object) != 0}); },
    [](HDC dc) { auditReports.push_back({'d', dc, GetObjectType(dc) != 0}); },
    [](HDC dc) { auditReports.push_back({'D', dc, GetObjectType(dc) != 0}); },
};

class AuditHookTest : public ::testing::Test {
protected:
    void SetUp() override {
        auditReports.clear();
        gdiAuditHooks = &recordingHooks;
    }
    // Otherwise owners in later tests would go on reporting into auditReports.
    void TearDown() override { gdiAuditHooks = nullptr; }
};

std::string sequence() {
    std::string letters;
    for (const AuditReport& report : auditReports)
        letters += report.what;
    return letters;
}

TEST_F(AuditHookTest, EveryOwnerReportsEachTakeAndEachReleaseOnceWhileTheObjectStillExists) {
    HDC memorySeen = nullptr;
    HBRUSH firstSeen = nullptr;
    HBRUSH secondSeen = nullptr;
    {
        MemoryDC memory(nullptr);
        memorySeen = memory.get();
        GdiObject<HBRUSH> brush(CreateSolidBrush(RGB(1, 2, 3)));
        firstSeen = brush.get();
        // The new brush exists before reset is entered, being its argument, yet the old one's
        // release is reported before the new one's taking: "O" comes ahead of the second "o".
        brush.reset(CreateSolidBrush(RGB(4, 5, 6)));
        secondSeen = brush.get();
        GdiObject<HPEN> failed(nullptr); // nothing was made: nothing to report
    }
    ASSERT_NE(memorySeen, nullptr);
    // Read in order: context taken, first brush taken, first released by the reset, second taken,
    // second released at the end of the block, and the context last because it was declared first.
    // The null pen adds no letter.
    EXPECT_EQ(sequence(), "doOoOD");
    const HGDIOBJ expected[] = {memorySeen, firstSeen, firstSeen, secondSeen, secondSeen, memorySeen};
    // Bounded by both lengths: a wrong number of reports has already failed the comparison above
    // and must not index past either list.
    for (size_t i = 0; i < auditReports.size() && i < 6; ++i) {
        EXPECT_EQ(auditReports[i].handle, expected[i]) << i;
        EXPECT_TRUE(auditReports[i].alive) << "report " << i << " came after the object was gone";
    }

    auditReports.clear();
    {
        WindowDC screen;
        ASSERT_NE(screen.get(), nullptr);
    }
    EXPECT_EQ(sequence(), "dD");

    auditReports.clear();
    // The owner below has to work with no hook at all, not merely stay silent.
    gdiAuditHooks = nullptr;
    { GdiObject<HBRUSH> unseen(CreateSolidBrush(RGB(7, 8, 9))); }
    EXPECT_TRUE(auditReports.empty()) << "an owner reported with no hook installed";
}

TEST(KernelOwnersTest, HandleAndSocketAreClosedAtTheEndOfTheirScope) {
    HANDLE eventSeen = nullptr;
    {
        Handle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
        eventSeen = event.get();
        DWORD flags = 0;
        EXPECT_TRUE(GetHandleInformation(eventSeen, &flags));
    }
    // Asked straight after the block, before another handle is opened that could receive the same
    // value.
    DWORD flags = 0;
    EXPECT_FALSE(GetHandleInformation(eventSeen, &flags));

    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    SOCKET socketSeen = INVALID_SOCKET;
    int type = 0;
    int size = sizeof type;
    {
        Socket owned(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
        socketSeen = owned.get();
        ASSERT_NE(socketSeen, INVALID_SOCKET);
        EXPECT_EQ(getsockopt(socketSeen, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &size), 0);
    }
    EXPECT_EQ(getsockopt(socketSeen, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &size), SOCKET_ERROR);
    // Winsock has to stay up until the second getsockopt: after the cleanup that call would fail
    // whether or not the owner had closed the socket.
    WSACleanup();
}

struct CloseKernelHandle {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};

bool isOpen(HANDLE handle) {
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) != FALSE;
}

TEST(SystemObjectTest, GivesBackWhatItHoldsWhenReplacedHandedOutAgainOrAtTheEndOfItsScope) {
    HANDLE first = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE second = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE third = nullptr;
    ASSERT_TRUE(first && second);
    {
        SystemObject<HANDLE, CloseKernelHandle> owned;
        // The owner starts empty, so this reset has nothing to close; the next one must close
        // first and keep second.
        owned.reset(first);
        owned.reset(second);
        EXPECT_FALSE(isOpen(first));
        EXPECT_TRUE(isOpen(second));
        // A call that fills the pointer in finds it emptied, the object before released.
        HANDLE* slot = owned.receive();
        EXPECT_FALSE(isOpen(second));
        EXPECT_EQ(*slot, nullptr);
        *slot = third = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        // The event was written through the slot, without a reset, and the owner must hold it and
        // close it all the same.
        EXPECT_EQ(owned.get(), third);
    }
    EXPECT_FALSE(isOpen(third));
}

TEST(LockOwnersTest, HoldsKeepOtherThreadsOutUntilTheirScopeEnds) {
    CriticalSection section;
    // A critical section lets its own thread enter again, so a try on this thread would succeed
    // even while held. The callable leaves at once, on the thread that entered, so a success
    // leaves no lock behind.
    auto sectionEntered = [&] {
        if (!TryEnterCriticalSection(section.get()))
            return false;
        LeaveCriticalSection(section.get());
        return true;
    };
    {
        SectionHold hold(section);
        EXPECT_FALSE(fromAnotherThread(sectionEntered)) << "another thread entered a held section";
    }
    EXPECT_TRUE(fromAnotherThread(sectionEntered));

    SRWLOCK lock = SRWLOCK_INIT;
    auto exclusiveTaken = [&] {
        if (!TryAcquireSRWLockExclusive(&lock))
            return false;
        ReleaseSRWLockExclusive(&lock);
        return true;
    };
    auto sharedTaken = [&] {
        if (!TryAcquireSRWLockShared(&lock))
            return false;
        ReleaseSRWLockShared(&lock);
        return true;
    };
    {
        // The other thread tries for a shared hold because it would get one beside another shared
        // hold: the refusal shows that this hold is exclusive.
        ExclusiveHold hold(lock);
        EXPECT_FALSE(fromAnotherThread(sharedTaken));
    }
    {
        SharedHold hold(lock);
        EXPECT_TRUE(fromAnotherThread(sharedTaken));
        EXPECT_FALSE(fromAnotherThread(exclusiveTaken));
    }
    // An exclusive try succeeds only when no hold of either kind is left, so this checks the
    // release of both blocks above.
    EXPECT_TRUE(fromAnotherThread(exclusiveTaken));
}

std::atomic<bool> workerEnded{false};

DWORD WINAPI endAfterAWhile(void*) {
    // Long enough that an owner which did not wait would reach the check while the flag is still
    // false.
    Sleep(50);
    workerEnded = true;
    return 0;
}

TEST(WorkerThreadTest, JoinAndTheEndOfScopeWaitForTheThread) {
    workerEnded = false;
    {
        WorkerThread worker;
        ASSERT_TRUE(worker.start(endAfterAWhile, nullptr));
        EXPECT_TRUE(worker.started());
    }
    EXPECT_TRUE(workerEnded);

    // Cleared before the second thread starts; the first thread's true would otherwise satisfy the
    // check after join.
    workerEnded = false;
    WorkerThread worker;
    ASSERT_TRUE(worker.start(endAfterAWhile, nullptr));
    worker.join();
    EXPECT_TRUE(workerEnded);
    EXPECT_FALSE(worker.started());
}

struct SendingWorker {
    HWND target;
    std::atomic<bool> delivered{false};
};

DWORD WINAPI sendToTheWaiter(void* argument) {
    SendingWorker* worker = static_cast<SendingWorker*>(argument);
    DWORD_PTR answer = 0;
    // A message sent to another thread's window is answered only when that thread receives
    // messages. The test's thread made the window and sits in awaitDelivering, so a plain blocking
    // wait there would let this call time out and answer 0.
    worker->delivered =
        SendMessageTimeoutA(worker->target, WM_NULL, 0, 0, SMTO_NORMAL, generousMs, &answer) != 0;
    return 0;
}

TEST(WorkerThreadTest, AwaitDeliveringAnswersWhatTheThreadSends) {
    HWND window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // Declared before worker, so it outlives the wait that worker makes at the end of its scope.
    SendingWorker sending;
    sending.target = window;
    WorkerThread worker;
    ASSERT_TRUE(worker.start(sendToTheWaiter, &sending));
    worker.awaitDelivering();
    EXPECT_TRUE(sending.delivered) << "the wait did not deliver the worker's sent message";
    EXPECT_TRUE(worker.started()) << "the handle stays with the owner after the wait";
    // A zero timeout only asks: the thread must already have ended when awaitDelivering returned.
    EXPECT_EQ(WaitForSingleObject(worker.get(), 0), WAIT_OBJECT_0);
    worker.forget();
    EXPECT_FALSE(worker.started());
    DestroyWindow(window);
}

struct HeldWork {
    // Manual-reset events stay signalled once set, so release may be set before the thread starts
    // to wait, and finished may be looked at after the fact.
    Handle release{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    Handle finished{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
};

DWORD WINAPI finishWhenReleased(void* argument) {
    HeldWork* work = static_cast<HeldWork*>(argument);
    // Bounded, so the thread comes to its end even when the test does not release it.
    WaitForSingleObject(work->release.get(), generousMs);
    SetEvent(work->finished.get());
    return 0;
}

TEST(LeavableThreadTest, ALeftThreadRunsOnToItsEnd) {
    HeldWork work;
    LeavableThread thread;
    ASSERT_TRUE(thread.start(finishWhenReleased, &work));
    // Nobody has set release yet, so the thread cannot be done and the 100 ms run out in full.
    EXPECT_FALSE(thread.endedWithin(100));
    thread.leave();
    EXPECT_FALSE(thread.started());
    SetEvent(work.release.get());
    // The left thread still uses work, which lives in this frame: the test must see finished set,
    // the thread's last use of it, before it returns.
    EXPECT_EQ(WaitForSingleObject(work.finished.get(), generousMs), WAIT_OBJECT_0);

    HeldWork released;
    SetEvent(released.release.get());
    // The same owner takes a second thread after leaving the first. This one finds release already
    // set and runs straight through.
    ASSERT_TRUE(thread.start(finishWhenReleased, &released));
    EXPECT_TRUE(thread.endedWithin(generousMs));
    EXPECT_EQ(WaitForSingleObject(released.finished.get(), 0), WAIT_OBJECT_0);
}

std::atomic<int> recordsFreed{0};
struct FreedRecord {
    ~FreedRecord() { ++recordsFreed; }
    int value = 0;
};

TEST(SharedRecordTest, WhicheverHoldLetsGoLastFreesTheRecord) {
    for (bool otherThreadLast : {false, true}) {
        SCOPED_TRACE(otherThreadLast ? "the other thread lets go last" : "this thread lets go last");
        recordsFreed = 0;
        SharedRecord<FreedRecord> mine;
        ASSERT_TRUE(mine.create());
        mine->value = 7;
        // The raw pointer fits a thread's void* argument and carries a hold of its own: when mine
        // lets go first, the record must survive although nobody has adopted the pointer yet.
        void* theirs = mine.share();
        if (otherThreadLast) {
            mine.reset();
            EXPECT_EQ(recordsFreed, 0);
        }
        // The adopted hold ends inside the callable, on the other thread, and fromAnotherThread
        // waits for that thread, so the count of freed records is settled when the call returns.
        EXPECT_TRUE(fromAnotherThread([theirs] {
            SharedRecord<FreedRecord> held;
            held.adopt(theirs);
            held->value += 1;
            return true;
        }));
        if (!otherThreadLast) {
            EXPECT_EQ(recordsFreed, 0);
            // 7 set here plus 1 added by the other thread: both holds reach the same record, not a
            // copy.
            EXPECT_EQ(mine->value, 8);
            mine.reset();
        }
        // Exactly one in either order: 0 would be a record left behind, 2 a record freed twice.
        EXPECT_EQ(recordsFreed, 1);
        EXPECT_EQ(mine.get(), nullptr);
    }
}

} // namespace
