// http_fetcher.cpp — one blocking HTTP/1.0 GET at a time on Winsock 1.1, whose socket another
// thread may shut down: storing, closing and shutting the socket happen under socketLock.
#include "engine/http_fetcher.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr size_t hostBufferSize = 256;
constexpr size_t maxHostLength = 254;
constexpr size_t pathBufferSize = 2048;
constexpr size_t maxPathLength = pathBufferSize - 1;
constexpr int requestBufferSize = 2048;
constexpr int receiveChunkSize = 4096;
constexpr int receiveBlockSize = receiveChunkSize - 1;
constexpr u_short httpPort = 80;

const char emptyText[] = "";

struct FreeDeleter {
    void operator()(char* block) const { free(block); }
};

// Host is what lies between the first "//" and the next "/"; path is the rest, query
// included, or "/" when nothing follows the host. False when the URL has no "//", an empty
// host, or a part beyond its buffer.
bool splitUrl(const char* url, char (&host)[hostBufferSize], char (&path)[pathBufferSize]) {
    const char* hostStart = strstr(url, "//");
    if (!hostStart)
        return false;
    hostStart += 2;
    const char* pathStart = strchr(hostStart, '/');
    size_t hostLength = pathStart ? static_cast<size_t>(pathStart - hostStart) : strlen(hostStart);
    // An empty host would resolve to this machine's own address.
    if (hostLength == 0 || hostLength > maxHostLength)
        return false;
    if (!pathStart)
        pathStart = "/";
    size_t pathLength = strlen(pathStart);
    if (pathLength > maxPathLength)
        return false;
    memcpy(host, hostStart, hostLength);
    host[hostLength] = '\0';
    memcpy(path, pathStart, pathLength + 1);
    return true;
}

bool resolveHost(const char* host, in_addr* address) {
    unsigned long dotted = inet_addr(host);
    if (dotted != INADDR_NONE) {
        address->s_addr = dotted;
        return true;
    }
    const hostent* entry = gethostbyname(host);
    if (!entry || entry->h_addrtype != AF_INET || !entry->h_addr_list[0])
        return false;
    memcpy(address, entry->h_addr_list[0], sizeof *address);
    return true;
}

} // namespace

HttpFetcher::HttpFetcher() {
    WSADATA data;
    WSAStartup(MAKEWORD(1, 1), &data);
    InitializeCriticalSection(&socketLock);
}

HttpFetcher::~HttpFetcher() {
    free(response);
    DeleteCriticalSection(&socketLock);
    WSACleanup();
}

int32_t HttpFetcher::fetch(const char* url, const char* extraHeaders) {
    responseLength = 0;
    if (response)
        response[0] = '\0';

    char host[hostBufferSize];
    char path[pathBufferSize];
    if (!splitUrl(url ? url : "", host, path))
        return FETCH_URL_REFUSED;
    char request[requestBufferSize];
    int requestLength = snprintf(request, sizeof request, "%s %s HTTP/1.0\r\nHost: %s\r\n%s\r\n", "GET", path,
                                 host, extraHeaders ? extraHeaders : "");
    if (requestLength < 0 || requestLength >= (int)sizeof request)
        return FETCH_URL_REFUSED;

    in_addr address;
    if (!resolveHost(host, &address))
        return FETCH_RESOLVE_FAILED;

    std::unique_ptr<char, FreeDeleter> chunk(static_cast<char*>(malloc(receiveChunkSize)));
    if (!chunk)
        return FETCH_RESPONSE_TOO_LARGE; // nothing could be stored without it
    SOCKET connection = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (connection == INVALID_SOCKET)
        return FETCH_SOCKET_FAILED;
    // Stored before connecting, so an abort from now on can shut the connection down.
    EnterCriticalSection(&socketLock);
    socket = connection;
    LeaveCriticalSection(&socketLock);

    int32_t result = exchange(connection, address, request, requestLength, chunk.get());

    // Closed under the lock so that abort never shuts down a handle the system has reused.
    EnterCriticalSection(&socketLock);
    closesocket(socket);
    socket = INVALID_SOCKET;
    LeaveCriticalSection(&socketLock);
    if (result != FETCH_OK)
        return result;
    return abortRequested ? FETCH_ABORTED : FETCH_OK;
}

int32_t HttpFetcher::exchange(SOCKET connection, in_addr address, const char* request, int requestLength,
                              char* chunk) {
    sockaddr_in peer = {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(httpPort);
    peer.sin_addr = address;
    if (connect(connection, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == SOCKET_ERROR)
        return FETCH_CONNECT_FAILED;
    if (send(connection, request, requestLength, 0) == SOCKET_ERROR)
        return FETCH_SEND_FAILED;
    while (!abortRequested) {
        int received = recv(connection, chunk, receiveBlockSize, 0);
        if (received == 0 || received == SOCKET_ERROR)
            break;
        if (!appendToResponse(chunk, received)) {
            discardResponse();
            return FETCH_RESPONSE_TOO_LARGE;
        }
    }
    return FETCH_OK;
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
        char* grown = static_cast<char*>(realloc(response, static_cast<size_t>(capacity)));
        if (!grown)
            return false;
        response = grown;
        responseCapacity = capacity;
    }
    memcpy(response + responseLength, block, static_cast<size_t>(size));
    responseLength += size;
    response[responseLength] = '\0';
    return true;
}

void HttpFetcher::discardResponse() {
    free(response);
    response = nullptr;
    responseCapacity = 0;
    responseLength = 0;
}

const char* HttpFetcher::responseBody(int32_t* bodyLength) const {
    const char* blankLine = responseLength > 0 ? strstr(response, "\r\n\r\n") : nullptr;
    if (!blankLine) {
        *bodyLength = 0;
        return emptyText;
    }
    const char* body = blankLine + 4;
    *bodyLength = responseLength - static_cast<int32_t>(body - response);
    return body;
}

void HttpFetcher::abort() {
    abortRequested = true;
    EnterCriticalSection(&socketLock);
    if (socket != INVALID_SOCKET)
        shutdown(socket, SD_BOTH);
    LeaveCriticalSection(&socketLock);
}

const char* HttpFetcher::responseData() const {
    return response ? response : emptyText;
}
