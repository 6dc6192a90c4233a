// download_pool.cpp — one thread per download, each joined by the run's thread as soon as it
// ends: a thread's end is the signal that its response is complete, so nothing but the thread
// handles passes between the threads.
#include "engine/download_pool.h"

#include "engine/feed_request.h"
#include "kit/ascii_case.h"
#include "kit/exception_barrier.h"

std::string downloadHostKey(const char* url) {
    UrlParts parts;
    if (splitUrl(url, parts) != SPLIT_OK)
        return std::string();
    return lowerAscii(parts.host) + ':' + std::to_string(parts.port);
}

DownloadPool::~DownloadPool() {
    abortAll();
}

bool DownloadPool::full() const {
    for (const Slot& slot : slots) {
        if (slot.state == SlotState::free)
            return false;
    }
    return true;
}

bool DownloadPool::idle() const {
    for (const Slot& slot : slots) {
        if (slot.state != SlotState::free)
            return false;
    }
    return true;
}

bool DownloadPool::hostHasRoom(const std::string& hostKey) const {
    if (hostKey.empty())
        return true;
    int32_t sharing = 0;
    for (const Slot& slot : slots) {
        if (slot.state != SlotState::free && slot.hostKey == hostKey)
            ++sharing;
    }
    return sharing < hostDownloads;
}

int32_t DownloadPool::start(std::string&& url, std::string&& hostKey) {
    for (int32_t n = 0; n < downloadSlots; ++n) {
        Slot& slot = slots[n];
        if (slot.state != SlotState::free)
            continue;
        slot.url = std::move(url);
        slot.hostKey = std::move(hostKey);
        if (!slot.thread.start(download, &slot))
            return -1;
        slot.state = SlotState::downloading;
        return n;
    }
    return -1;
}

int32_t DownloadPool::awaitFinished(DWORD waitMs) {
    HANDLE threads[downloadSlots];
    int32_t owners[downloadSlots];
    DWORD count = 0;
    for (int32_t n = 0; n < downloadSlots; ++n) {
        if (slots[n].state == SlotState::downloading) {
            threads[count] = slots[n].thread.get();
            owners[count++] = n;
        }
    }
    if (count == 0)
        return -1;
    const DWORD woken = WaitForMultipleObjects(count, threads, FALSE, waitMs);
    if (woken >= WAIT_OBJECT_0 + count)
        return -1;
    Slot& slot = slots[owners[woken - WAIT_OBJECT_0]];
    slot.thread.join();
    slot.state = SlotState::finished;
    return owners[woken - WAIT_OBJECT_0];
}

void DownloadPool::release(int32_t slot) {
    slots[slot].state = SlotState::free;
}

void DownloadPool::abortAll() {
    for (Slot& slot : slots)
        slot.fetcher.abort();
}

DWORD WINAPI DownloadPool::download(void* parameter) {
    Slot& slot = *static_cast<Slot*>(parameter);
    // Memory that runs out on the way fails the download as a response that could not be stored.
    slot.result = runBarred(int32_t{FETCH_RESPONSE_TOO_LARGE},
                            [&slot] { return slot.fetcher.fetch(slot.url.c_str(), feedRequestHeaders); });
    return 0;
}
