// Name lookups against a name server that reads every query and never answers (the program runs
// under tests/support/silent_resolver_run.sh, whose lookups give up after 5 s): a fetch leaves a
// lookup it no longer waits for, promptly, and the lookup thread still ends by itself; left
// lookups are bounded, and a fetch beyond the bound waits for one to end.
#include "engine/http_fetcher.h"
#include "engine/name_lookup.h"
#include "kit/owners.h"
#include "tests/support/silent_resolver.h"
#include "tests/support/test_addresses.h"

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

constexpr DWORD generousMs = 10000;
// Far beyond a prompt return on a loaded machine, and still short of the resolver's 5 s give-up,
// which a fetch that waited for its lookup would show.
constexpr DWORD promptMs = 3000;
// Well beyond the resolver's 5 s give-up, on a loaded machine.
constexpr DWORD lookupEndMs = 60000;
const char userAgent[] = "User-Agent: Skimlet@BB4Win\r\n";
const char unansweredUrl[] = "http://feed.unanswered.test/rss.xml";

std::string resolverAddress() { return testAddress(TestProgram::name_lookup_test, 0); }

using QueryThread = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
const int threadStartAddressClass = 9; // ThreadQuerySetWin32StartAddress

// Threads of this process that started as leavable threads (the lookups), asked of the system.
int leavableThreadsAlive() {
    const auto query = reinterpret_cast<QueryThread>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationThread")));
    Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Thread32First(snapshot.get(), &entry); more; more = Thread32Next(snapshot.get(), &entry)) {
        if (entry.th32OwnerProcessID != GetCurrentProcessId())
            continue;
        Handle thread(OpenThread(THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID));
        void* start = nullptr;
        if (thread.get() && query && query(thread.get(), threadStartAddressClass, &start, sizeof start, nullptr) == 0 &&
            start == reinterpret_cast<void*>(&LeavableThread::run))
            ++count;
    }
    return count;
}

bool waitUntil(bool (*done)(), DWORD timeoutMs) {
    const DWORD started = GetTickCount();
    while (!done()) {
        if (GetTickCount() - started >= timeoutMs)
            return false;
        Sleep(10);
    }
    return true;
}

bool noLookupRunning() { return runningLookups() == 0; }
bool noLookupThreadAlive() { return leavableThreadsAlive() == 0; }

// A fetch on a thread of its own, timed from its start and from the moment it is aborted.
class TimedFetch {
public:
    TimedFetch(HttpFetcher& fetching, const char* address) : fetcher(fetching), url(address) {
        thread.start(run, this);
    }
    ~TimedFetch() {
        // The fetcher cannot be destroyed under a running fetch: a fetch that does not end is fatal.
        if (thread.started() && WaitForSingleObject(thread.get(), generousMs) != WAIT_OBJECT_0) {
            std::fprintf(stderr, "a fetch of %s still ran 10 s after the test ended with it\n", url);
            std::fflush(stderr);
            TerminateProcess(GetCurrentProcess(), 3);
        }
    }
    TimedFetch(const TimedFetch&) = delete;
    TimedFetch& operator=(const TimedFetch&) = delete;

    bool started() const { return thread.started(); }
    void abort() {
        abortTick = GetTickCount();
        fetcher.abort();
    }
    bool returnedWithin(DWORD timeoutMs) const { return WaitForSingleObject(thread.get(), timeoutMs) == WAIT_OBJECT_0; }
    bool returned() const { return returnedWithin(0); }
    int32_t result() const { return answer; }
    DWORD msAfterAbort() const { return endTick - abortTick; }
    DWORD msInAll() const { return endTick - startTick; }

private:
    static DWORD WINAPI run(void* call) {
        TimedFetch* fetch = static_cast<TimedFetch*>(call);
        fetch->startTick = GetTickCount();
        fetch->answer = fetch->fetcher.fetch(fetch->url, userAgent);
        fetch->endTick = GetTickCount();
        return 0;
    }

    HttpFetcher& fetcher;
    const char* url;
    int32_t answer = FETCH_OK;
    DWORD startTick = 0, abortTick = 0, endTick = 0;
    WorkerThread thread;
};

class NameLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(resolver.start(resolverAddress(), error)) << error;
        ASSERT_TRUE(waitUntil(noLookupRunning, lookupEndMs)) << "a lookup of an earlier test still runs";
    }
    void TearDown() override {
        // Every left lookup ends by itself once the resolver gives up, and its thread is gone.
        EXPECT_TRUE(waitUntil(noLookupRunning, lookupEndMs)) << runningLookups() << " lookups still run";
        EXPECT_TRUE(waitUntil(noLookupThreadAlive, generousMs)) << "a lookup thread outlived its lookup";
    }

    SilentResolver resolver;
};

TEST_F(NameLookupTest, AFetchLeavesALookupTheNameServerNeverAnswers) {
    struct Case {
        const char* name;
        DWORD idleMs, deadlineMs;
        bool aborted;
        int32_t result;
    };
    const Case cases[] = {
        {"aborted", HttpFetcher::defaultIdleTimeoutMs, HttpFetcher::defaultDeadlineMs, true, FETCH_ABORTED},
        {"idle time out", 400, HttpFetcher::defaultDeadlineMs, false, FETCH_TIMED_OUT},
        {"deadline", HttpFetcher::defaultIdleTimeoutMs, 400, false, FETCH_DEADLINE_PASSED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int queriesBefore = resolver.queries();
        HttpFetcher fetcher(c.idleMs, c.deadlineMs);
        TimedFetch fetch(fetcher, unansweredUrl);
        ASSERT_TRUE(fetch.started());
        ASSERT_TRUE(resolver.waitForQueries(queriesBefore + 1, generousMs)) << "the lookup asked no name server";
        if (c.aborted)
            fetch.abort();
        ASSERT_TRUE(fetch.returnedWithin(generousMs)) << "the fetch still waited for its lookup after 10 s";
        EXPECT_EQ(fetch.result(), c.result);
        if (c.aborted) {
            std::printf("fetch returned %lu ms after abort during an unanswered lookup\n", fetch.msAfterAbort());
            EXPECT_LT(fetch.msAfterAbort(), promptMs);
        } else {
            std::printf("fetch gave up an unanswered lookup after %lu ms\n", fetch.msInAll());
            EXPECT_LT(fetch.msInAll(), promptMs);
        }
        // Left behind, not waited for: the name server has not answered, nor the resolver given up.
        EXPECT_EQ(runningLookups(), 1);
        EXPECT_EQ(leavableThreadsAlive(), 1);
        ASSERT_TRUE(waitUntil(noLookupRunning, lookupEndMs));
        EXPECT_TRUE(waitUntil(noLookupThreadAlive, generousMs));
    }
}

TEST_F(NameLookupTest, LeftLookupsAreBoundedAndAFetchBeyondTheBoundWaitsForOneToEnd) {
    for (int n = 0; n < lookupThreadLimit; ++n) {
        HttpFetcher fetcher;
        TimedFetch fetch(fetcher, unansweredUrl);
        ASSERT_TRUE(resolver.waitForQueries(n + 1, generousMs));
        fetch.abort();
        ASSERT_TRUE(fetch.returnedWithin(generousMs));
        EXPECT_EQ(fetch.result(), FETCH_ABORTED);
    }
    ASSERT_EQ(runningLookups(), lookupThreadLimit);
    EXPECT_EQ(leavableThreadsAlive(), lookupThreadLimit);
    const int queriesOfTheLeft = resolver.queries();

    // Beyond the bound a fetch neither asks the name server nor starts a thread; it can be
    // aborted while it waits.
    {
        HttpFetcher fetcher;
        TimedFetch waiting(fetcher, unansweredUrl);
        Sleep(300);
        EXPECT_FALSE(waiting.returned());
        EXPECT_EQ(resolver.queries(), queriesOfTheLeft);
        EXPECT_EQ(leavableThreadsAlive(), lookupThreadLimit);
        waiting.abort();
        ASSERT_TRUE(waiting.returnedWithin(generousMs));
        EXPECT_EQ(waiting.result(), FETCH_ABORTED);
        std::printf("a fetch waiting for a free lookup returned %lu ms after abort\n", waiting.msAfterAbort());
        EXPECT_LT(waiting.msAfterAbort(), promptMs);
    }
    EXPECT_EQ(resolver.queries(), queriesOfTheLeft);

    // Once a left lookup ends, the next fetch gets its turn.
    HttpFetcher fetcher;
    TimedFetch next(fetcher, unansweredUrl);
    ASSERT_TRUE(resolver.waitForQueries(queriesOfTheLeft + 1, lookupEndMs)) << "the waiting fetch never looked up";
    EXPECT_LE(runningLookups(), lookupThreadLimit);
    next.abort();
    ASSERT_TRUE(next.returnedWithin(generousMs));
    EXPECT_EQ(next.result(), FETCH_ABORTED);
}

TEST_F(NameLookupTest, AddressesAndLocalNamesNeedNoNameServer) {
    struct Case {
        std::string host;
        bool abortFirst;
        LookupResult result;
        const char* address; // when found
    };
    const Case cases[] = {
        {testAddress(TestProgram::name_lookup_test, 1), false, LOOKUP_FOUND, "127.0.0.61"},
        {"localhost", false, LOOKUP_FOUND, "127.0.0.1"},
        {"feed.unanswered.test", true, LOOKUP_ABORTED, nullptr},
        {std::string(300, 'h'), false, LOOKUP_NOT_FOUND, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        std::atomic<bool> abortRequested{c.abortFirst};
        in_addr address = {};
        EXPECT_EQ(lookUpHost(c.host.c_str(), &address, abortRequested, generousMs), c.result);
        if (c.address) {
            EXPECT_STREQ(inet_ntoa(address), c.address);
        }
        EXPECT_EQ(runningLookups(), 0);
    }
    EXPECT_EQ(resolver.queries(), 0);
}

} // namespace
