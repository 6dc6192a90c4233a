// fetch_bench.cpp — HttpFetcher downloading large bodies from a loopback server in this program:
// time and throughput per fetch, and the memory the response storage holds; one body comes in
// chunks, which the fetch decodes in place.
#include "bench_sections.h"

#include "bench_measure.h"

#include "engine/feed_request.h"
#include "engine/http_fetcher.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/test_addresses.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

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
    ~BulkServer() {
        stop();
        WSACleanup();
    }
    BulkServer(const BulkServer&) = delete;
    BulkServer& operator=(const BulkServer&) = delete;

    bool start(const char* address, const std::string* reply) {
        response = reply;
        listener = openLoopbackListener(address, SOMAXCONN);
        if (listener == INVALID_SOCKET)
            return false;
        thread = CreateThread(nullptr, 0, threadMain, this, 0, nullptr);
        if (!thread) {
            stop();
            return false;
        }
        return true;
    }

    void stop() {
        stopping = true;
        if (thread) {
            WaitForSingleObject(thread, INFINITE);
            CloseHandle(thread);
            thread = nullptr;
        }
        if (listener != INVALID_SOCKET) {
            closesocket(listener);
            listener = INVALID_SOCKET;
        }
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
        FD_SET(listener, &set);
        timeval slice = {0, acceptSliceMicroseconds};
        return select(0, &set, nullptr, nullptr, &slice) > 0;
    }

    void serve() {
        while (!stopping) {
            if (!connectionWaiting())
                continue;
            SOCKET connection = accept(listener, nullptr, nullptr);
            if (connection == INVALID_SOCKET)
                continue;
            answer(connection);
            closesocket(connection);
        }
    }

    // The fetcher sends its whole request at once; the reply follows its blank line.
    void answer(SOCKET connection) {
        char request[4096];
        int length = 0;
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
            const int sent = send(connection, data, left < sendPieceSize ? left : sendPieceSize, 0);
            if (sent == SOCKET_ERROR)
                return;
            data += sent;
            left -= sent;
        }
        shutdown(connection, SD_SEND);
        // Until the fetcher closes: it then has the whole response.
        while (recv(connection, request, sizeof request, 0) > 0) {
        }
    }

    const std::string* response = nullptr;
    SOCKET listener = INVALID_SOCKET;
    HANDLE thread = nullptr;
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
