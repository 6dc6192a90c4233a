// download_pool.h — the downloads of one update run, side by side: at most downloadSlots at once
// and at most hostDownloads to one host, each on a thread of its own with a fetcher of its own.
// The run's thread starts each download and takes back the finished one's fetcher, response
// included, to read it itself; a slot is free again only once its response has been read, so a
// run holds at most downloadSlots responses, each within the fetcher's response limit.
#pragma once

// Winsock's header must come before windows.h.
#include "engine/http_fetcher.h"

#include "kit/owners.h"

#include <cstdint>
#include <string>

constexpr int32_t downloadSlots = 6;
// Servers take a few connections from one client at once; more would only queue at theirs.
constexpr int32_t hostDownloads = 2;

// The host, its letters folded to lower case, and the port that a download of url connects to
// first; empty for an address the fetch refuses before connecting, which counts for no host.
std::string downloadHostKey(const char* url);

class DownloadPool {
public:
    DownloadPool() = default;
    // Aborts what is still downloading and waits for every thread.
    ~DownloadPool();
    DownloadPool(const DownloadPool&) = delete;
    DownloadPool& operator=(const DownloadPool&) = delete;

    bool full() const;
    bool idle() const;
    // Whether a download to the host (as downloadHostKey gives it) may start beside the others.
    bool hostHasRoom(const std::string& hostKey) const;
    // Downloads url on a free slot; the slot's number, or -1 when none is free or no thread
    // could be made.
    int32_t start(std::string&& url, std::string&& hostKey);
    // Waits at most waitMs for a download to end; the slot's number, or -1 when none ended.
    int32_t awaitFinished(DWORD waitMs);
    // A finished slot's fetcher, its response included, and what its fetch returned.
    HttpFetcher& fetcher(int32_t slot) { return slots[slot].fetcher; }
    int32_t result(int32_t slot) const { return slots[slot].result; }
    const char* url(int32_t slot) const { return slots[slot].url.c_str(); }
    // The finished slot's response has been read: the slot takes the next download.
    void release(int32_t slot);
    // Safe from any thread: every download in progress ends within one wait step of its fetch,
    // and every later one at once.
    void abortAll();

private:
    enum class SlotState { free, downloading, finished };
    struct Slot {
        HttpFetcher fetcher;
        std::string url;
        std::string hostKey;
        int32_t result = FETCH_OK; // written by the slot's thread, read once it has been joined
        SlotState state = SlotState::free;
        WorkerThread thread; // last: joined before the fetcher it uses goes
    };
    static DWORD WINAPI download(void* slot);

    Slot slots[downloadSlots];
};
