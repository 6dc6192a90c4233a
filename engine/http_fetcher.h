// http_fetcher.h — a minimal HTTP/1.0 client on Windows Sockets 1.1: one GET at a time to the
// address's port, in the clear for http and through TLS for https, redirects followed, the final
// response kept in memory with a chunked body decoded. Another thread may abort a fetch in
// progress; a peer (or name server) that falls silent ends it after the idle time, and a fetch
// that takes longer than its deadline in all ends then, however it keeps receiving.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include "engine/byte_stream.h"
#include "engine/http_request.h"
#include "engine/http_response.h"
#include "engine/tls_channel.h"
#include "kit/owners.h"

#include <atomic>
#include <cstdint>

enum FetchResult : int32_t {
    FETCH_OK = 0,
    FETCH_SOCKET_FAILED = -1,
    FETCH_RESOLVE_FAILED = -2,
    FETCH_CONNECT_FAILED = -3,
    FETCH_SEND_FAILED = -4,
    FETCH_ABORTED = -6,
    // Refused before connecting: no "//", a user name or a bad port, or a host, path or request
    // beyond the work buffers.
    FETCH_URL_REFUSED = -7,
    // The response could not be stored (no memory, or beyond the response limit).
    FETCH_RESPONSE_TOO_LARGE = -8,
    // The name server did not answer, or the peer did not complete the connection, take the
    // request or send a byte, for the idle time.
    FETCH_TIMED_OUT = -9,
    // The whole fetch, from its start to the last byte, took longer than the deadline.
    FETCH_DEADLINE_PASSED = -10,
    // The secure connection could not be made or broke down (tlsFailure() is TLS_PROTOCOL).
    FETCH_TLS_FAILED = -11,
    // The server's certificate failed validation; tlsFailure() says which check.
    FETCH_CERTIFICATE_REFUSED = -12,
    // A scheme other than http and https.
    FETCH_UNSUPPORTED_SCHEME = -20,
    // A redirect back to an address already asked, or a sixth redirect.
    FETCH_TOO_MANY_REDIRECTS = -21,
    // A Location that leads nowhere this client goes: no usable address, another scheme, or
    // from https to plain http.
    FETCH_REDIRECT_REFUSED = -22,
    // A document sent with a content or transfer coding that was not asked for (gzip and the like).
    FETCH_ENCODED_BODY = -23,
    // A chunked body whose chunk sizes or line ends cannot be read.
    FETCH_BAD_CHUNKS = -24,
};

// One address a fetch asked, and the status it answered (0 when no status line came).
struct FetchHop {
    UrlParts address;
    int32_t statusCode;
};

class HttpFetcher {
public:
    // The most bytes a response may have; a longer one is discarded with FETCH_RESPONSE_TOO_LARGE.
    static constexpr int32_t responseLimit = 8 * 1024 * 1024;

    // Generous: a slow server still answers within it, and a download that keeps receiving is
    // never cut, however long it takes.
    static constexpr DWORD defaultIdleTimeoutMs = 60000;
    // Redirects followed in one fetch; one more fails it.
    static constexpr int32_t maxRedirects = 5;
    // A server that sends a byte now and then, each within the idle time, would otherwise hold
    // the update run for ever. Generous: several MB on a slow line still arrive within it. It
    // holds for the whole fetch, redirects included.
    static constexpr DWORD defaultDeadlineMs = 180000;

    explicit HttpFetcher(DWORD idleTimeoutMs = defaultIdleTimeoutMs, DWORD deadlineMs = defaultDeadlineMs);
    ~HttpFetcher();
    HttpFetcher(const HttpFetcher&) = delete;
    HttpFetcher& operator=(const HttpFetcher&) = delete;

    // extraHeaders are inserted as they stand; each line ends with "\r\n".
    int32_t fetch(const char* url, const char* extraHeaders);
    // The bytes after the first blank line, zero-terminated, a chunked body decoded; valid until
    // the next fetch.
    const char* responseBody(int32_t* bodyLength) const;
    // The last answer's status line and fields; its texts point into the response.
    const ResponseHead& responseHead() const { return head; }
    // The addresses the last fetch asked, the configured one first: at most maxRedirects + 1.
    int32_t hopCount() const { return hopsAsked; }
    // index is below hopCount().
    const FetchHop& hop(int32_t index) const { return hops[index]; }
    // Safe from any thread: sets the abort flag for good. A fetch in progress sees it before its
    // next step or within one wait step, and every fetch from then on returns FETCH_ABORTED.
    void abort();

    // Everything the last fetch received, zero-terminated; an empty text before any response.
    const char* responseData() const;
    int32_t responseSize() const { return responseLength; }
    // Frees the response storage; the next fetch allocates it anew.
    void discardResponse();
    // Why the last fetch's secure connection was refused; TLS_NO_FAILURE for any other outcome.
    TlsFailure tlsFailure() const { return lastTlsFailure; }

private:
    enum Readiness { STEP_READY, STEP_ABORTED, STEP_TIMED_OUT, STEP_FAILED };
    enum WaitFor { WAIT_FOR_CONNECT, WAIT_FOR_SEND, WAIT_FOR_RECEIVE };

    // The socket's own steps, which the TLS channel wraps for an https address: the request and
    // the response loop go through the one stream, and every wait below holds for both.
    class SocketStream;

    int32_t followRedirects(const char* url, const char* extraHeaders);
    bool askedBefore(const UrlParts& address) const;
    int32_t exchange(const UrlParts& address, const char* extraHeaders);
    int32_t finishBody();
    int32_t connectTo(SOCKET connection, in_addr address, u_short port);
    int32_t sendSome(SOCKET connection, const char* bytes, int length);
    int32_t receiveSome(SOCKET connection, char* buffer, int capacity, int* received);
    int32_t receiveResponse(ByteStream& stream, char* chunk);
    // Waits in short steps until the socket is ready, the abort flag is set, idleTimeoutMs have
    // passed since sinceTick, or the fetch's deadline has passed.
    Readiness waitUntilReady(SOCKET connection, WaitFor what, DWORD sinceTick) const;
    // How long a wait that began at sinceTick may still last: the idle time or the time left to
    // the deadline, whichever is shorter; 0 once either has run out.
    DWORD waitLeft(DWORD sinceTick) const;
    // What a wait that ran out means: FETCH_DEADLINE_PASSED once the deadline has passed,
    // otherwise FETCH_TIMED_OUT.
    int32_t timedOut() const;
    bool appendToResponse(const char* block, int32_t size);

    HeapBlock<char> response;     // received bytes plus one zero byte
    int32_t responseCapacity = 0; // bytes allocated for response
    int32_t responseLength = 0;
    TlsFailure lastTlsFailure = TLS_NO_FAILURE;
    const DWORD idleTimeoutMs;
    const DWORD deadlineMs;
    DWORD fetchStartTick = 0; // when the fetch in progress began
    std::atomic<bool> abortRequested{false};
    ResponseHead head;
    FetchHop hops[maxRedirects + 1] = {};
    int32_t hopsAsked = 0;
};
