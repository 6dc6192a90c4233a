// soak_server.cpp — the long-run peer: one thread, non-blocking sockets and one select over the
// listener and every open connection in short slices, so stop() is never held up by a client.
#include "soak_server.h"

#include "tests/support/feed_replies.h"
#include "tests/support/loopback_listener.h"

#include <algorithm>
#include <vector>

namespace {

// Serves scripted replies from one thread: each pass collects the sockets with something due,
// waits in select for at most 10 ms, then reads, sends, drops ended connections and accepts at
// most one new one. The manner given to start() decides what a connection is loaded with, and the
// sending code then works from that connection's own counters alone. Replies do not wait for a
// request. Shared texts are only pointed to by connections, so they must stay unchanged while the
// thread runs.
constexpr long sliceMicroseconds = 10000;
// With FD_SETSIZE at 64 this leaves room for 63 connections.
constexpr size_t maxConnections = FD_SETSIZE - 1; // the listener takes one place of the set
constexpr int sendPieceSize = 64 * 1024;
constexpr DWORD dripPauseMs = 20;
constexpr int largeItemCount = 6000; // about half a MiB of document
const char okHeader[] = "HTTP/1.0 200 OK\r\nContent-Type: application/rss+xml\r\n\r\n";
const char openChannel[] = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Open</title>";
const std::string dripItem = "<item><title>Drop</title><link>http://example.org/drop</link></item>";

// Appends whole pieces until the minimum is reached, so the result may be longer and never ends
// inside an item. An empty piece would loop forever.
std::string repeated(const std::string& piece, size_t atLeast) {
    std::string text;
    while (text.size() < atLeast)
        text += piece;
    return text;
}
// The 33-byte item is repeated 1986 times, giving 65538 bytes: one full send piece and two bytes
// more.
const std::string endlessPiece = repeated("<item><title>Again</title></item>", sendPieceSize);

// What one connection still has to send: its head once, then its tail once or over and over.
struct Connection {
    SOCKET socket = INVALID_SOCKET;
    std::string head;
    size_t headSent = 0;
    // Not owned: it points to a text that must outlive the connection, which lets many connections
    // share one large body.
    const std::string* tail = nullptr;
    size_t tailSent = 0;
    bool tailRepeats = false;
    DWORD tailPauseMs = 0;
    DWORD nextTailTick = 0;
    bool answers = true;   // false: silent, never sends and never ends its side
    bool sendEnded = false;
    bool closed = false;
};

// The bytes to send now, or null when nothing is due.
const char* dueBytes(Connection& c, int& length, DWORD now) {
    if (c.headSent < c.head.size()) {
        length = static_cast<int>(std::min<size_t>(c.head.size() - c.headSent, sendPieceSize));
        return c.head.data() + c.headSent;
    }
    // The signed difference keeps the comparison right when the tick count wraps: with now at 5
    // and the due tick at 0xFFFFFFFB it is 10, so the tail is due.
    if (c.tail && c.tailSent < c.tail->size() && static_cast<LONG>(now - c.nextTailTick) >= 0) {
        length = static_cast<int>(std::min<size_t>(c.tail->size() - c.tailSent, sendPieceSize));
        return c.tail->data() + c.tailSent;
    }
    return nullptr;
}

// Must follow the dueBytes() call whose bytes were sent, because it picks head or tail by the same
// test. A partial send just moves the offset, and the rest is offered on a later pass.
void noteSent(Connection& c, int sent, DWORD now) {
    if (c.headSent < c.head.size()) {
        c.headSent += static_cast<size_t>(sent);
        return;
    }
    c.tailSent += static_cast<size_t>(sent);
    // The pause starts only after a whole tail has gone out. With a pause of 0 the next round is
    // due at once.
    if (c.tailSent == c.tail->size() && c.tailRepeats) {
        c.tailSent = 0;
        c.nextTailTick = now + c.tailPauseMs;
    }
}

// A repeating tail never counts as finished, so drip and endless replies run until the client
// leaves, a send fails or the server stops.
bool everythingSent(const Connection& c) {
    return c.headSent == c.head.size() && (!c.tail || (!c.tailRepeats && c.tailSent == c.tail->size()));
}

} // namespace

SoakServer::SoakServer() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
}

SoakServer::~SoakServer() {
    // The thread and the listener still use Winsock, so they must be gone before the cleanup.
    stop();
    WSACleanup();
}

bool SoakServer::start(const std::string& address, SoakManner servedManner) {
    if (thread.started() || listener.get() != INVALID_SOCKET)
        return false;
    manner = servedManner;
    if (manner == SoakManner::large) {
        std::vector<Item> items;
        for (int i = 0; i < largeItemCount; ++i)
            items.push_back({"Large item " + std::to_string(i), "http://example.org/large/" + std::to_string(i)});
        largeBody = okHeader + rssDocument("Large", items);
    }
    listener.reset(openLoopbackListener(address, SOMAXCONN));
    if (listener.get() == INVALID_SOCKET)
        return false;
    u_long nonBlocking = 1;
    stopping = false;
    if (ioctlsocket(listener.get(), FIONBIO, &nonBlocking) == SOCKET_ERROR || !thread.start(threadMain, this)) {
        listener.reset();
        return false;
    }
    return true;
}

void SoakServer::stop() {
    stopping = true;
    thread.join();
    listener.reset();
}

DWORD WINAPI SoakServer::threadMain(void* server) {
    static_cast<SoakServer*>(server)->serve();
    return 0;
}

void SoakServer::serve() {
    std::vector<Connection> connections;
    connections.reserve(maxConnections);
    char scratch[4096];
    while (!stopping) {
        const DWORD now = GetTickCount();
        fd_set readable;
        fd_set writable;
        FD_ZERO(&readable);
        FD_ZERO(&writable);
        if (connections.size() < maxConnections)
            FD_SET(listener.get(), &readable);
        int length = 0;
        for (Connection& c : connections) {
            FD_SET(c.socket, &readable);
            if (dueBytes(c, length, now))
                FD_SET(c.socket, &writable);
        }
        timeval slice = {0, sliceMicroseconds};
        if (select(0, &readable, &writable, nullptr, &slice) == SOCKET_ERROR) {
            Sleep(1);
            continue;
        }
        for (Connection& c : connections) {
            if (FD_ISSET(c.socket, &readable) && recv(c.socket, scratch, sizeof scratch, 0) <= 0) {
                c.closed = true;
                continue;
            }
            const char* bytes = FD_ISSET(c.socket, &writable) ? dueBytes(c, length, now) : nullptr;
            if (bytes) {
                const int sent = send(c.socket, bytes, length, 0);
                if (sent == SOCKET_ERROR) {
                    c.closed = WSAGetLastError() != WSAEWOULDBLOCK;
                    continue;
                }
                noteSent(c, sent, now);
            }
            if (c.answers && !c.sendEnded && everythingSent(c)) {
                shutdown(c.socket, SD_SEND);
                c.sendEnded = true;
            }
        }
        // Bare: the connections are records that move within their list as it is compacted.
        for (Connection& c : connections)
            if (c.closed)
                closesocket(c.socket);
        connections.erase(std::remove_if(connections.begin(), connections.end(),
                                         [](const Connection& c) { return c.closed; }),
                          connections.end());

        if (!FD_ISSET(listener.get(), &readable))
            continue;
        SOCKET accepted = accept(listener.get(), nullptr, nullptr);
        if (accepted == INVALID_SOCKET)
            continue;
        u_long nonBlocking = 1;
        ioctlsocket(accepted, FIONBIO, &nonBlocking);
        BOOL noDelay = TRUE;
        setsockopt(accepted, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
        const long number = ++acceptedCount;
        Connection c;
        c.socket = accepted;
        switch (manner) {
        case SoakManner::feed: {
            const std::string prefix = "http://example.org/" + std::to_string(number) + "/";
            c.head = okHeader + rssDocument("Fresh", {{"One", prefix + "1"}, {"Two", prefix + "2"}, {"Three", prefix + "3"}});
            break;
        }
        case SoakManner::drip:
            c.head = std::string(okHeader) + openChannel;
            c.tail = &dripItem;
            c.tailRepeats = true;
            c.tailPauseMs = dripPauseMs;
            break;
        case SoakManner::silent:
            c.answers = false;
            break;
        case SoakManner::large:
            c.tail = &largeBody;
            break;
        case SoakManner::endless:
            c.head = std::string(okHeader) + openChannel;
            c.tail = &endlessPiece;
            c.tailRepeats = true;
            break;
        }
        connections.push_back(std::move(c));
    }
    for (Connection& c : connections)
        closesocket(c.socket);
}
