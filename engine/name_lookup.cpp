// name_lookup.cpp — name lookups on threads that a fetch can leave. The looking thread and the
// fetch share one record, each through its own hold, so whichever finishes last frees it; the
// thread keeps Winsock started and the library mapped for itself, so neither the fetcher's
// clean-up nor the shell's unloading of the plugin pulls either from under it.
// Winsock's header must come before windows.h.
#include "engine/name_lookup.h"

#include "kit/exception_barrier.h"
#include "kit/owners.h"

#include <cstring>

namespace {

// How soon a waiting fetch notices an abort.
constexpr DWORD waitStepMs = 50;

struct LookupRecord {
    char host[256];
    in_addr address;
    bool found;
};

std::atomic<int> lookupThreads{0};

bool claimLookupThread() {
    int running = lookupThreads.load();
    while (running < lookupThreadLimit) {
        if (lookupThreads.compare_exchange_weak(running, running + 1))
            return true;
    }
    return false;
}

void resolve(LookupRecord& record) {
    WSADATA data;
    if (WSAStartup(MAKEWORD(1, 1), &data) != 0)
        return;
    const hostent* entry = gethostbyname(record.host);
    if (entry && entry->h_addrtype == AF_INET && entry->h_length == sizeof record.address && entry->h_addr_list &&
        entry->h_addr_list[0]) {
        memcpy(&record.address, entry->h_addr_list[0], sizeof record.address);
        record.found = true;
    }
    WSACleanup();
}

DWORD WINAPI lookUp(void* hold) {
    {
        SharedRecord<LookupRecord> record;
        record.adopt(hold);
        runBarred([&] { resolve(*record.get()); });
    }
    lookupThreads.fetch_sub(1);
    return 0;
}

// Waits in steps until ready(stepMs) answers true (LOOKUP_FOUND), testing the abort flag and the
// time before every step.
template <class Ready>
LookupResult waitInSteps(Ready ready, const std::atomic<bool>& abortRequested, DWORD startTick, DWORD waitMs) {
    for (;;) {
        if (abortRequested)
            return LOOKUP_ABORTED;
        const DWORD waited = GetTickCount() - startTick;
        if (waited >= waitMs)
            return LOOKUP_TIMED_OUT;
        if (ready(waitMs - waited < waitStepMs ? waitMs - waited : waitStepMs))
            return LOOKUP_FOUND;
    }
}

} // namespace

LookupResult lookUpHost(const char* host, in_addr* address, const std::atomic<bool>& abortRequested, DWORD waitMs) {
    const unsigned long dotted = inet_addr(host);
    if (dotted != INADDR_NONE) {
        address->s_addr = dotted;
        return LOOKUP_FOUND;
    }
    if (strlen(host) >= sizeof LookupRecord::host)
        return LOOKUP_NOT_FOUND;
    const DWORD startTick = GetTickCount();
    LookupResult waited = waitInSteps(
        [](DWORD stepMs) {
            if (claimLookupThread())
                return true;
            Sleep(stepMs);
            return false;
        },
        abortRequested, startTick, waitMs);
    if (waited != LOOKUP_FOUND)
        return waited;

    SharedRecord<LookupRecord> record;
    LeavableThread thread;
    if (!record.create()) {
        lookupThreads.fetch_sub(1);
        return LOOKUP_NOT_FOUND;
    }
    strcpy(record->host, host);
    void* threadsHold = record.share();
    if (!thread.start(lookUp, threadsHold)) {
        SharedRecord<LookupRecord> unused;
        unused.adopt(threadsHold);
        lookupThreads.fetch_sub(1);
        return LOOKUP_NOT_FOUND;
    }
    waited = waitInSteps([&](DWORD stepMs) { return thread.endedWithin(stepMs); }, abortRequested, startTick, waitMs);
    if (waited != LOOKUP_FOUND)
        return waited;
    if (!record->found)
        return LOOKUP_NOT_FOUND;
    *address = record->address;
    return LOOKUP_FOUND;
}

int runningLookups() {
    return lookupThreads.load();
}
