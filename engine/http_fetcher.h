// http_fetcher.h — a minimal HTTP/1.0 client on Windows Sockets 1.1: one GET at a time to
// port 80, the whole response kept in memory. Another thread may abort a fetch in progress.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <cstdint>

enum FetchResult : int32_t {
    FETCH_OK = 0,
    FETCH_SOCKET_FAILED = -1,
    FETCH_RESOLVE_FAILED = -2,
    FETCH_CONNECT_FAILED = -3,
    FETCH_SEND_FAILED = -4,
    FETCH_ABORTED = -6,
    // Refused before connecting: no "//", or a host, path or request beyond the work buffers.
    FETCH_URL_REFUSED = -7,
    // The response could not be stored (no memory, or beyond the response limit).
    FETCH_RESPONSE_TOO_LARGE = -8,
};

class HttpFetcher {
public:
    // The most bytes a response may have; a longer one is discarded with FETCH_RESPONSE_TOO_LARGE.
    static constexpr int32_t responseLimit = 8 * 1024 * 1024;

    HttpFetcher();
    ~HttpFetcher();
    HttpFetcher(const HttpFetcher&) = delete;
    HttpFetcher& operator=(const HttpFetcher&) = delete;

    // extraHeaders are inserted as they stand; each line ends with "\r\n".
    int32_t fetch(const char* url, const char* extraHeaders);
    // The bytes after the first blank line, zero-terminated; valid until the next fetch.
    const char* responseBody(int32_t* bodyLength) const;
    // Safe from any thread: sets the abort flag for good and shuts an open connection down.
    void abort();

    // Everything the last fetch received, zero-terminated; an empty text before any response.
    const char* responseData() const;
    int32_t responseSize() const { return responseLength; }
    // Frees the response storage; the next fetch allocates it anew.
    void discardResponse();

private:
    int32_t exchange(SOCKET connection, in_addr address, const char* request, int requestLength, char* chunk);
    bool appendToResponse(const char* block, int32_t size);

    char* response = nullptr;     // received bytes plus one zero byte
    int32_t responseCapacity = 0; // bytes allocated for response
    int32_t responseLength = 0;
    SOCKET socket = INVALID_SOCKET; // guarded by socketLock
    std::atomic<bool> abortRequested{false};
    CRITICAL_SECTION socketLock;
};
