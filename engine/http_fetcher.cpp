// http_fetcher.cpp — one HTTP/1.0 GET at a time on Winsock 1.1, plain or through TLS, and the
// redirects it leads to. The socket is non-blocking and owned by the fetch alone: every wait is a
// select of at most waitStepMs that first tests the abort flag, the idle time and the deadline,
// so no other thread ever touches the socket. The name lookup waits the same way for a thread of
// its own, which the fetch leaves when it ends.
#include "engine/http_fetcher.h"

#include "engine/chunked_body.h"
#include "engine/location_resolution.h"
#include "engine/name_lookup.h"
#include "kit/owners.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int receiveChunkSize = 4096;
constexpr int receiveBlockSize = receiveChunkSize - 1;
// How soon a fetch that waits on the network notices an abort.
constexpr DWORD waitStepMs = 50;

const char emptyText[] = "";

} // namespace

class HttpFetcher::SocketStream final : public ByteStream {
public:
    SocketStream(HttpFetcher& fetcher, SOCKET socket) : owner(fetcher), connection(socket) {}
    int32_t sendAll(const char* bytes, int length) override { return owner.sendSome(connection, bytes, length); }
    int32_t receiveSome(char* buffer, int capacity, int* received) override {
        return owner.receiveSome(connection, buffer, capacity, received);
    }

private:
    HttpFetcher& owner;
    SOCKET connection;
};

HttpFetcher::HttpFetcher(DWORD timeoutMs, DWORD wholeFetchMs) : idleTimeoutMs(timeoutMs), deadlineMs(wholeFetchMs) {
    WSADATA data;
    WSAStartup(MAKEWORD(1, 1), &data);
}

HttpFetcher::~HttpFetcher() {
    WSACleanup();
}

int32_t HttpFetcher::fetch(const char* url, const char* extraHeaders) {
    fetchStartTick = GetTickCount();
    responseLength = 0;
    lastTlsFailure = TLS_NO_FAILURE;
    if (response.get())
        response.get()[0] = '\0';
    head = ResponseHead();
    hopsAsked = 0;
    int32_t result = followRedirects(url, extraHeaders);
    // Whatever the interrupted step answered, an abort is what ended the fetch.
    return abortRequested ? FETCH_ABORTED : result;
}

int32_t HttpFetcher::followRedirects(const char* url, const char* extraHeaders) {
    UrlParts address;
    switch (splitUrl(url ? url : "", address)) {
    case SPLIT_OK: break;
    case SPLIT_REFUSED: return FETCH_URL_REFUSED;
    case SPLIT_UNSUPPORTED_SCHEME: return FETCH_UNSUPPORTED_SCHEME;
    }
    for (;;) {
        // A hop begins only while no stop is asked for.
        if (abortRequested)
            return FETCH_ABORTED;
        FetchHop& hop = hops[hopsAsked++];
        hop.address = address;
        hop.statusCode = 0;
        // The last answer's texts go with its bytes.
        head = ResponseHead();
        const int32_t result = exchange(address, extraHeaders);
        if (result != FETCH_OK)
            return result;
        head = readResponseHead(responseData(), static_cast<size_t>(responseLength));
        hop.statusCode = head.statusCode;
        if (!isRedirectStatus(head.statusCode) || !head.location)
            return finishBody();

        UrlParts next;
        if (resolveLocation(address, head.location, head.locationLength, next) != SPLIT_OK)
            return FETCH_REDIRECT_REFUSED;
        if (hopsAsked > maxRedirects || askedBefore(next))
            return FETCH_TOO_MANY_REDIRECTS;
        address = next;
    }
}

bool HttpFetcher::askedBefore(const UrlParts& address) const {
    for (int32_t i = 0; i < hopsAsked; ++i) {
        const UrlParts& asked = hops[i].address;
        if (asked.scheme == address.scheme && asked.port == address.port && lstrcmpiA(asked.host, address.host) == 0 &&
            std::strcmp(asked.path, address.path) == 0)
            return true;
    }
    return false;
}

// The final answer: a document is only what a 2xx answer carries, in no coding but chunked.
int32_t HttpFetcher::finishBody() {
    if (head.statusCode < 200 || head.statusCode > 299 || !head.ended)
        return FETCH_OK;
    if (head.contentEncoded || head.otherTransferCoding)
        return FETCH_ENCODED_BODY;
    if (!head.chunked)
        return FETCH_OK;
    size_t decoded = 0;
    const size_t bodyLength = static_cast<size_t>(responseLength) - head.bodyOffset;
    const ChunkedResult result = decodeChunked(response.get() + head.bodyOffset, bodyLength, &decoded, abortRequested);
    responseLength = static_cast<int32_t>(head.bodyOffset + decoded);
    response.get()[responseLength] = '\0';
    switch (result) {
    case CHUNKS_COMPLETE:
    case CHUNKS_CUT_SHORT: return FETCH_OK; // as a plain body cut short: what arrived is read
    case CHUNKS_MALFORMED: return FETCH_BAD_CHUNKS;
    case CHUNKS_STOPPED: return FETCH_ABORTED;
    }
    return FETCH_BAD_CHUNKS;
}

int32_t HttpFetcher::exchange(const UrlParts& address, const char* extraHeaders) {
    responseLength = 0;
    if (response.get())
        response.get()[0] = '\0';
    char request[requestBufferSize];
    const int requestLength = formatRequest(request, address, extraHeaders);
    if (requestLength < 0)
        return FETCH_URL_REFUSED;

    in_addr resolved;
    switch (lookUpHost(address.host, &resolved, abortRequested, waitLeft(GetTickCount()))) {
    case LOOKUP_FOUND: break;
    case LOOKUP_NOT_FOUND: return FETCH_RESOLVE_FAILED;
    case LOOKUP_ABORTED: return FETCH_ABORTED;
    case LOOKUP_TIMED_OUT: return timedOut();
    }
    if (abortRequested)
        return FETCH_ABORTED;

    HeapBlock<char> chunk(static_cast<char*>(malloc(receiveChunkSize)));
    if (!chunk.get())
        return FETCH_RESPONSE_TOO_LARGE; // nothing could be stored without it
    Socket connection(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    if (connection.get() == INVALID_SOCKET)
        return FETCH_SOCKET_FAILED;
    // Without blocking calls every wait is a select in short steps that watch the abort flag:
    // under Wine neither shutting a socket down nor closing it ends a call blocked on it.
    u_long nonBlocking = 1;
    if (ioctlsocket(connection.get(), FIONBIO, &nonBlocking) == SOCKET_ERROR)
        return FETCH_SOCKET_FAILED;

    int32_t result = connectTo(connection.get(), resolved, address.port);
    const bool secured = address.scheme == SCHEME_HTTPS;
    SocketStream plain(*this, connection.get());
    TlsChannel secure(plain);
    ByteStream& stream = secured ? static_cast<ByteStream&>(secure) : plain;
    if (result == FETCH_OK && secured)
        result = secure.open(address.host);
    if (result == FETCH_OK)
        result = stream.sendAll(request, requestLength);
    if (result == FETCH_OK)
        result = receiveResponse(stream, chunk.get());
    // A renegotiation or a broken record can refuse the server after the handshake too.
    lastTlsFailure = secure.failure();
    return result;
}

int32_t HttpFetcher::connectTo(SOCKET connection, in_addr address, u_short port) {
    if (abortRequested)
        return FETCH_ABORTED;
    sockaddr_in peer = {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr = address;
    DWORD startTick = GetTickCount();
    if (connect(connection, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0)
        return FETCH_OK;
    if (WSAGetLastError() != WSAEWOULDBLOCK)
        return FETCH_CONNECT_FAILED;
    switch (waitUntilReady(connection, WAIT_FOR_CONNECT, startTick)) {
    case STEP_READY: break;
    case STEP_ABORTED: return FETCH_ABORTED;
    case STEP_TIMED_OUT: return timedOut();
    case STEP_FAILED: return FETCH_CONNECT_FAILED;
    }
    // Writable also when the attempt failed, on some systems: the socket's error tells.
    int error = 0;
    int size = sizeof error;
    if (getsockopt(connection, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) == SOCKET_ERROR ||
        error != 0)
        return FETCH_CONNECT_FAILED;
    return FETCH_OK;
}

int32_t HttpFetcher::sendSome(SOCKET connection, const char* bytes, int length) {
    DWORD progressTick = GetTickCount();
    int offset = 0;
    while (offset < length) {
        if (abortRequested)
            return FETCH_ABORTED;
        int sent = send(connection, bytes + offset, length - offset, 0);
        if (sent > 0) {
            offset += sent;
            progressTick = GetTickCount();
            continue;
        }
        if (sent == SOCKET_ERROR && WSAGetLastError() != WSAEWOULDBLOCK)
            return FETCH_SEND_FAILED;
        switch (waitUntilReady(connection, WAIT_FOR_SEND, progressTick)) {
        case STEP_READY: break;
        case STEP_ABORTED: return FETCH_ABORTED;
        case STEP_TIMED_OUT: return timedOut();
        case STEP_FAILED: return FETCH_SEND_FAILED;
        }
    }
    return FETCH_OK;
}

// The peer closing, or a receive failing, ends the stream with what has arrived.
int32_t HttpFetcher::receiveSome(SOCKET connection, char* buffer, int capacity, int* received) {
    *received = 0;
    DWORD progressTick = GetTickCount();
    for (;;) {
        if (abortRequested)
            return FETCH_ABORTED;
        int count = recv(connection, buffer, capacity, 0);
        if (count > 0) {
            *received = count;
            return FETCH_OK;
        }
        if (count == 0 || WSAGetLastError() != WSAEWOULDBLOCK)
            return FETCH_OK;
        switch (waitUntilReady(connection, WAIT_FOR_RECEIVE, progressTick)) {
        case STEP_READY: break;
        case STEP_ABORTED: return FETCH_ABORTED;
        case STEP_TIMED_OUT: return timedOut();
        case STEP_FAILED: return FETCH_OK;
        }
    }
}

int32_t HttpFetcher::receiveResponse(ByteStream& stream, char* chunk) {
    for (;;) {
        int received = 0;
        const int32_t result = stream.receiveSome(chunk, receiveBlockSize, &received);
        if (result != FETCH_OK || received == 0)
            return result;
        if (!appendToResponse(chunk, received)) {
            discardResponse();
            return FETCH_RESPONSE_TOO_LARGE;
        }
    }
}

HttpFetcher::Readiness HttpFetcher::waitUntilReady(SOCKET connection, WaitFor what, DWORD sinceTick) const {
    for (;;) {
        if (abortRequested)
            return STEP_ABORTED;
        const DWORD left = waitLeft(sinceTick);
        if (left == 0)
            return STEP_TIMED_OUT;
        const DWORD step = left < waitStepMs ? left : waitStepMs;
        fd_set ready;
        fd_set failed;
        FD_ZERO(&ready);
        FD_ZERO(&failed);
        FD_SET(connection, &ready);
        FD_SET(connection, &failed);
        timeval timeout = {static_cast<long>(step / 1000), static_cast<long>(step % 1000 * 1000)};
        // Only a connect reports failure in the exception set; on a connection it means
        // out-of-band data, which this client ignores.
        fd_set* exceptions = what == WAIT_FOR_CONNECT ? &failed : nullptr;
        int count = what == WAIT_FOR_RECEIVE ? select(0, &ready, nullptr, nullptr, &timeout)
                                             : select(0, nullptr, &ready, exceptions, &timeout);
        if (count == SOCKET_ERROR)
            return STEP_FAILED;
        if (count > 0)
            return exceptions && FD_ISSET(connection, exceptions) ? STEP_FAILED : STEP_READY;
    }
}

DWORD HttpFetcher::waitLeft(DWORD sinceTick) const {
    const DWORD now = GetTickCount();
    const DWORD idle = now - sinceTick;
    const DWORD whole = now - fetchStartTick;
    const DWORD idleLeft = idle < idleTimeoutMs ? idleTimeoutMs - idle : 0;
    const DWORD wholeLeft = whole < deadlineMs ? deadlineMs - whole : 0;
    return idleLeft < wholeLeft ? idleLeft : wholeLeft;
}

int32_t HttpFetcher::timedOut() const {
    return GetTickCount() - fetchStartTick >= deadlineMs ? FETCH_DEADLINE_PASSED : FETCH_TIMED_OUT;
}

bool HttpFetcher::appendToResponse(const char* block, int32_t size) {
    if (size > responseLimit - responseLength)
        return false;
    int32_t needed = responseLength + size + 1;
    if (needed > responseCapacity) {
        // Growing by doubling keeps a large download linear; the limit caps the storage.
        int32_t capacity = responseCapacity > 0 ? responseCapacity : 8192;
        while (capacity < needed)
            capacity = capacity > (responseLimit + 1) / 2 ? responseLimit + 1 : capacity * 2;
        char* grown = static_cast<char*>(realloc(response.get(), static_cast<size_t>(capacity)));
        if (!grown)
            return false;
        response.release(); // realloc has given the old block back
        response.reset(grown);
        responseCapacity = capacity;
    }
    memcpy(response.get() + responseLength, block, static_cast<size_t>(size));
    responseLength += size;
    response.get()[responseLength] = '\0';
    return true;
}

void HttpFetcher::discardResponse() {
    response.reset();
    responseCapacity = 0;
    responseLength = 0;
}

const char* HttpFetcher::responseBody(int32_t* bodyLength) const {
    const char* blankLine = responseLength > 0 ? strstr(response.get(), "\r\n\r\n") : nullptr;
    if (!blankLine) {
        *bodyLength = 0;
        return emptyText;
    }
    const char* body = blankLine + 4;
    *bodyLength = responseLength - static_cast<int32_t>(body - response.get());
    return body;
}

void HttpFetcher::abort() {
    abortRequested = true;
}

const char* HttpFetcher::responseData() const {
    return response.get() ? response.get() : emptyText;
}
