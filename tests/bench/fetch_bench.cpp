// fetch_bench.cpp — HttpFetcher downloading large bodies from a loopback server in this program:
// time and throughput per fetch, and the memory the response storage holds; one body comes in
// chunks, which the fetch decodes in place; https beside http from the session's nginx, the
// handshake, and how long an abort takes to end a TLS fetch.
#include "bench_sections.h"

#include "bench_measure.h"

#include "engine/feed_request.h"
#include "engine/http_fetcher.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/scripted_server.h"
#include "tests/support/test_addresses.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// Times one fetcher against a small HTTP server that runs on a thread of its own, for three body
// sizes. Each size builds its whole reply, starts a server for it, fetches once for the memory
// figure, times further fetches and stops the server. The benchmark's thread and the server's
// share the listener, the reply and the stopping flag: the first two are set before the thread
// starts, and the listener is closed only after it has ended.
constexpr long acceptSliceMicroseconds = 20000;
constexpr int sendPieceSize = 64 * 1024;
// The fetcher receives into one 4096-byte chunk, at most 4095 bytes a call.
constexpr double receiveBlockSize = 4095.0;

// Answers every connection with one fixed response, then closes; one connection at a time.
// It keeps no record of what it served, so the process's memory moves with the fetcher alone.
class BulkServer {
public:
    BulkServer() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
    // Stopping comes first, because the thread and closesocket still need Winsock, which the
    // cleanup releases.
    ~BulkServer() {
        stop();
        WSACleanup();
    }
    BulkServer(const BulkServer&) = delete;
    BulkServer& operator=(const BulkServer&) = delete;

    bool start(const char* address, const std::string* reply) {
        response = reply;
        listener.reset(openLoopbackListener(address, SOMAXCONN));
        if (listener.get() == INVALID_SOCKET)
            return false;
        if (!thread.start(threadMain, this)) {
            stop();
            return false;
        }
        return true;
    }

    void stop() {
        stopping = true;
        thread.join();
        listener.reset();
    }

private:
    static DWORD WINAPI threadMain(void* server) {
        static_cast<BulkServer*>(server)->serve();
        return 0;
    }

    // Waits in slices, so that stop() is never held up by a client that does not come.
    bool connectionWaiting() const {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(listener.get(), &set);
        timeval slice = {0, acceptSliceMicroseconds};
        return select(0, &set, nullptr, nullptr, &slice) > 0;
    }

    void serve() {
        while (!stopping) {
            if (!connectionWaiting())
                continue;
            const Socket connection(accept(listener.get(), nullptr, nullptr));
            if (connection.get() == INVALID_SOCKET)
                continue;
            answer(connection.get());
        }
    }

    // The fetcher sends its whole request at once; the reply follows its blank line.
    void answer(SOCKET connection) {
        char request[4096];
        int length = 0;
        // One byte is kept for the terminator strstr needs. The search covers everything received
        // so far, so a blank line split between two receives is still found.
        while (length < static_cast<int>(sizeof request) - 1) {
            const int received = recv(connection, request + length, static_cast<int>(sizeof request) - 1 - length, 0);
            if (received <= 0)
                return;
            length += received;
            request[length] = '\0';
            if (std::strstr(request, "\r\n\r\n"))
                break;
        }
        const char* data = response->data();
        int left = static_cast<int>(response->size());
        while (left > 0) {
            // send may take less than it was offered, so the loop advances by what it took.
            const int sent = send(connection, data, left < sendPieceSize ? left : sendPieceSize, 0);
            if (sent == SOCKET_ERROR)
                return;
            data += sent;
            left -= sent;
        }
        // Ends only the sending side: the fetcher sees the end of the reply, while this side can
        // still read until it closes.
        shutdown(connection, SD_SEND);
        // Until the fetcher closes: it then has the whole response.
        while (recv(connection, request, sizeof request, 0) > 0) {
        }
    }

    const std::string* response = nullptr;
    Socket listener;
    WorkerThread thread;
    std::atomic<bool> stopping{false};
};

// Chunks of 4,000 bytes, as servers that compose a feed on the fly tend to send them.
constexpr size_t chunkDataSize = 4000;

std::string responseWithBody(size_t bodySize, bool chunked) {
    std::string text = chunked ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.0 200 OK\r\n";
    text += "Content-Type: application/rss+xml\r\n";
    text += chunked ? "Transfer-Encoding: chunked\r\n\r\n" : "Content-Length: " + std::to_string(bodySize) + "\r\n\r\n";
    for (size_t i = 0; i < bodySize; i += chunkDataSize) {
        const size_t size = bodySize - i < chunkDataSize ? bodySize - i : chunkDataSize;
        if (chunked) {
            char line[16];
            std::snprintf(line, sizeof line, "%x\r\n", static_cast<unsigned>(size));
            text += line;
        }
        for (size_t j = 0; j < size; ++j)
            text += static_cast<char>('a' + (i + j) % 26);
        if (chunked)
            text += "\r\n";
    }
    if (chunked)
        text += "0\r\n\r\n";
    return text;
}

} // namespace

bool benchFetching() {
    std::printf("\nFetching: HttpFetcher, one fetcher for every fetch as in an update run, loopback server on port 80\n");
    struct Case {
        const char* label;
        std::string address;
        size_t size;
        bool chunked;
    } cases[] = {{"100 KB", testAddress(TestProgram::bench, 0), 100 * 1024, false},
                 {"2 MB", testAddress(TestProgram::bench, 1), 2 * 1024 * 1024, false},
                 // The response limit less the header (and the chunk lines).
                 {"8 MB", testAddress(TestProgram::bench, 2), 8 * 1024 * 1024 - 1024, false},
                 {"8 MB chunked", testAddress(TestProgram::bench, 5), 8 * 1024 * 1024 - 32 * 1024, true}};
    HttpFetcher fetcher;
    bool ok = true;
    for (const Case& c : cases) {
        const std::string reply = responseWithBody(c.size, c.chunked);
        BulkServer server;
        if (!server.start(c.address.c_str(), &reply)) {
            std::printf("fetch %s: cannot listen on %s:80\n", c.label, c.address.c_str());
            ok = false;
            continue;
        }
        char url[64];
        std::snprintf(url, sizeof url, "http://%s/feed.xml", c.address.c_str());
        bool complete = true;
        auto fetchOnce = [&] {
            int32_t length = 0;
            const int32_t result = fetcher.fetch(url, feedRequestHeaders);
            fetcher.responseBody(&length);
            complete = complete && result == FETCH_OK && static_cast<size_t>(length) == c.size;
        };
        const size_t beforeFirst = pagefileUsage();
        fetchOnce();
        const size_t afterFirst = pagefileUsage();
        const Timing timing = timeRuns(fetchOnce);
        const size_t afterAll = pagefileUsage();
        server.stop();
        if (!complete) {
            std::printf("fetch %s: a fetch failed or its body was incomplete\n", c.label);
            ok = false;
            continue;
        }
        const double receives = static_cast<double>(c.size) / receiveBlockSize;
        std::printf("fetch %s: %.2f ms, %.1f MB/s, %.0f us per receive of at most 4 KB | pagefile %+.2f MB at the "
                    "first fetch, %+.2f MB over %d more | best %.2f ms of %d\n",
                    c.label, timing.medianMs, throughput(static_cast<double>(c.size), timing.medianMs),
                    timing.medianMs * 1000.0 / receives,
                    megabytes(static_cast<double>(afterFirst) - static_cast<double>(beforeFirst)),
                    megabytes(static_cast<double>(afterAll) - static_cast<double>(afterFirst)), timing.runs,
                    timing.bestMs, timing.runs);
    }
    return ok;
}

namespace {

// The session's nginx serves the same bodies on both ports of this address (scripts/nginx-tls.conf,
// bodies made by scripts/session.sh), and trickles them from /bulk/slow/.
const char tlsServer[] = "127.0.0.80";

struct Download {
    const char* label;
    const char* path;
    size_t size;
};

// One fetcher, as in an update run; false when a fetch failed or came short.
bool fetchWhole(HttpFetcher& fetcher, const std::string& url, size_t size) {
    int32_t length = 0;
    const int32_t result = fetcher.fetch(url.c_str(), feedRequestHeaders);
    fetcher.responseBody(&length);
    return result == FETCH_OK && static_cast<size_t>(length) == size;
}

struct AbortedFetch {
    HttpFetcher* fetcher;
    const char* url;
    int32_t result;
    long long returnedAt;
};

DWORD WINAPI runAbortedFetch(void* argument) {
    AbortedFetch& call = *static_cast<AbortedFetch*>(argument);
    call.result = call.fetcher->fetch(call.url, feedRequestHeaders);
    call.returnedAt = counterNow();
    return 0;
}

// The longest time from an abort to the fetch's return, over aborts at several moments of the
// fetch's stall; -1 when a fetch ended any other way than aborted.
double longestStop(const std::string& url, DWORD firstDelayMs) {
    double longest = 0;
    for (DWORD delay = firstDelayMs; delay < firstDelayMs + 200; delay += 23) {
        HttpFetcher fetcher;
        AbortedFetch call = {&fetcher, url.c_str(), FETCH_OK, 0};
        WorkerThread thread;
        if (!thread.start(runAbortedFetch, &call))
            return -1;
        Sleep(delay);
        const long long abortedAt = counterNow();
        fetcher.abort();
        thread.join();
        if (call.result != FETCH_ABORTED)
            return -1;
        // Both on one clock: the time from the abort to the return.
        const double stop = millisecondsSince(abortedAt) - millisecondsSince(call.returnedAt);
        longest = stop > longest ? stop : longest;
    }
    return longest;
}

} // namespace

bool benchSecureFetching() {
    std::printf("\nFetching through TLS: https beside http of the same bytes from the session's nginx on %s\n",
                tlsServer);
    const Download downloads[] = {{"100 KB", "/bulk/100k.xml", 100 * 1024}, {"2 MB", "/bulk/2m.xml", 2 * 1024 * 1024}};
    HttpFetcher fetcher;
    bool ok = true;
    for (const Download& d : downloads) {
        const std::string secure = "https://"s + tlsServer + d.path;
        const std::string plain = "http://"s + tlsServer + d.path;
        bool complete = true;
        const TimingPair timing = timeInTurns([&] { complete = fetchWhole(fetcher, secure, d.size) && complete; }, nullptr,
                                              [&] { complete = fetchWhole(fetcher, plain, d.size) && complete; });
        if (!complete) {
            std::printf("https fetch %s: a fetch failed or its body was incomplete (is the session's nginx up?)\n",
                        d.label);
            ok = false;
            continue;
        }
        std::printf("https fetch %s: %.2f ms, %.1f MB/s | http %.2f ms | https/http %.2f | best %.2f ms of %d\n",
                    d.label, timing.first.medianMs, throughput(static_cast<double>(d.size), timing.first.medianMs),
                    timing.second.medianMs,
                    timing.second.medianMs > 0 ? timing.first.medianMs / timing.second.medianMs : 0.0,
                    timing.first.bestMs, timing.first.runs);
    }

    // An empty body: what https costs beyond http is the handshake and the server's validation.
    bool emptyFetched = true;
    const TimingPair empty = timeInTurns(
        [&] { emptyFetched = fetchWhole(fetcher, "https://"s + tlsServer + "/bulk/empty.xml", 0) && emptyFetched; },
        nullptr, [&] { emptyFetched = fetchWhole(fetcher, "http://"s + tlsServer + "/bulk/empty.xml", 0) && emptyFetched; });
    if (emptyFetched)
        std::printf("TLS handshake and validation: %.2f ms (https %.2f ms less http %.2f ms for an empty body)\n",
                    empty.first.medianMs - empty.second.medianMs, empty.first.medianMs, empty.second.medianMs);
    else
        std::printf("TLS handshake: the fetch of an empty body failed\n");
    ok = ok && emptyFetched;

    // A peer that accepts and never answers the ClientHello, and a body trickled at 20 KB/s.
    const std::string silentAddress = testAddress(TestProgram::bench, 6);
    ScriptedReply silent;
    silent.silent = true;
    std::vector<ScriptedReply> silentReplies(1, silent);
    ScriptedServer silentPeer;
    if (!silentPeer.start(silentAddress, silentReplies, 443)) {
        std::printf("longest stop during a TLS handshake: cannot listen on %s:443\n", silentAddress.c_str());
        return false;
    }
    const double handshakeStop = longestStop("https://" + silentAddress + "/feed.xml", 100);
    silentPeer.stop();
    const double receiveStop = longestStop("https://"s + tlsServer + "/bulk/slow/2m.xml", 150);
    if (handshakeStop < 0 || receiveStop < 0) {
        std::printf("longest stop during a TLS handshake or receive: a fetch was not aborted\n");
        return false;
    }
    std::printf("longest stop during a TLS handshake: %.1f ms, of 9 aborts 100-300 ms into it\n", handshakeStop);
    std::printf("longest stop during a TLS receive: %.1f ms, of 9 aborts 150-350 ms into a trickled download\n",
                receiveStop);
    return ok;
}
