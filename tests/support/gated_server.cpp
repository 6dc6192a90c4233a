// gated_server.cpp — one thread, non-blocking sockets and one select over every listener and
// open connection in short slices, so stop() is never held up by a client.
#include "tests/support/gated_server.h"

#include "tests/support/loopback_listener.h"

#include <algorithm>

namespace {

// Bounds each wait in select, so the loop looks at stopping, the gate and the delays about every 5
// ms even when no socket stirs.
constexpr long sliceMicroseconds = 5000;
constexpr int sendPieceSize = 64 * 1024;

} // namespace

// Passes from collecting the request to waiting for gate and delay, then sending, then waiting for
// the client's close. Only the server thread touches it.
struct GatedServer::Connection {
    SOCKET socket = INVALID_SOCKET;
    size_t address = 0; // which listener took it
    std::string request;
    bool requestEnded = false;
    DWORD requestTick = 0;
    size_t sent = 0;
    bool sendEnded = false;
    bool closed = false;
};

std::string rssResponse(const std::string& body) {
    // No length is declared: the body ends where the server shuts down its sending side.
    return "HTTP/1.0 200 OK\r\nContent-Type: application/rss+xml\r\n\r\n" + body;
}

GatedServer::GatedServer() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
}

GatedServer::~GatedServer() {
    stop();
    WSACleanup();
}

bool GatedServer::start(const std::vector<std::string>& addresses, const std::string& response, DWORD answerAfterMs,
                        bool gateOpen, u_short port) {
    // Half of the select set at the least stays free for connections. The counts are not reset by
    // a later start.
    if (thread.started() || !listeners.empty() || addresses.size() >= FD_SETSIZE / 2)
        return false;
    answer = response;
    answerDelayMs = answerAfterMs;
    gateIsOpen = gateOpen;
    for (const std::string& address : addresses) {
        SOCKET listener = openLoopbackListener(address, SOMAXCONN, port);
        u_long nonBlocking = 1;
        if (listener == INVALID_SOCKET || ioctlsocket(listener, FIONBIO, &nonBlocking) == SOCKET_ERROR) {
            // This listener is not in the list yet, so stop() would miss it; stop() closes those
            // bound before it.
            if (listener != INVALID_SOCKET)
                closesocket(listener);
            stop();
            return false;
        }
        listeners.push_back(listener);
    }
    // An earlier stop() leaves this true, and the new thread would end at once.
    stopping = false;
    if (!thread.start(threadMain, this)) {
        stop();
        return false;
    }
    return true;
}

bool GatedServer::waitForOpen(int count, DWORD timeoutMs) const {
    const DWORD started = GetTickCount();
    while (openNow.load() < count) {
        if (GetTickCount() - started >= timeoutMs)
            return false;
        Sleep(2);
    }
    return true;
}

bool GatedServer::waitForAllClosed(DWORD timeoutMs) const {
    const DWORD started = GetTickCount();
    // Also true before the first client has connected, so a test waits for the connections to open
    // first.
    while (openNow.load() > 0) {
        if (GetTickCount() - started >= timeoutMs)
            return false;
        Sleep(2);
    }
    return true;
}

void GatedServer::stop() {
    stopping = true;
    // The thread reads the listeners without a lock, so it must have ended before they are closed
    // and cleared.
    thread.join();
    for (SOCKET listener : listeners)
        closesocket(listener);
    listeners.clear();
}

DWORD WINAPI GatedServer::threadMain(void* server) {
    static_cast<GatedServer*>(server)->serve();
    return 0;
}

void GatedServer::noteOpen(const std::vector<Connection>& connections) {
    const int open = static_cast<int>(connections.size());
    openNow = open;
    // Only the server thread writes these peaks, so comparing and then storing loses nothing. With
    // three connections on one address and two on another, the peaks become at least 5 in all and
    // 3 on one.
    if (open > mostOpenInAll)
        mostOpenInAll = open;
    for (size_t address = 0; address < listeners.size(); ++address) {
        const int here = static_cast<int>(std::count_if(connections.begin(), connections.end(),
                                                        [address](const Connection& c) { return c.address == address; }));
        if (here > mostOpenOnOne)
            mostOpenOnOne = here;
    }
}

void GatedServer::serve() {
    std::vector<Connection> connections;
    char scratch[4096];
    while (!stopping) {
        const DWORD now = GetTickCount();
        fd_set readable;
        fd_set writable;
        FD_ZERO(&readable);
        FD_ZERO(&writable);
        // With the set full, new clients wait in the listeners' backlog until a connection closes.
        const bool roomForMore = listeners.size() + connections.size() < FD_SETSIZE;
        for (SOCKET listener : listeners) {
            if (roomForMore)
                FD_SET(listener, &readable);
        }
        for (Connection& c : connections) {
            FD_SET(c.socket, &readable);
            // The unsigned difference stays right when the tick count wraps.
            const bool due = c.requestEnded && gateIsOpen && now - c.requestTick >= answerDelayMs;
            // A connection with nothing to send is left out: it is nearly always writable, and
            // select would return at once every round.
            if (due && !c.sendEnded)
                FD_SET(c.socket, &writable);
        }
        timeval slice = {0, sliceMicroseconds};
        if (select(0, &readable, &writable, nullptr, &slice) == SOCKET_ERROR) {
            // Winsock refuses a select with no sockets at all, as after a start without addresses;
            // the pause keeps the loop from spinning.
            Sleep(1);
            continue;
        }
        for (Connection& c : connections) {
            if (FD_ISSET(c.socket, &readable)) {
                // Reading goes on after the request has ended, since only a read shows that the
                // client has closed; the later bytes are dropped.
                const int count = recv(c.socket, scratch, sizeof scratch, 0);
                if (count <= 0) {
                    c.closed = count == 0 || WSAGetLastError() != WSAEWOULDBLOCK;
                    continue;
                }
                if (!c.requestEnded) {
                    c.request.append(scratch, static_cast<size_t>(count));
                    // The whole text is searched each time because the blank line may arrive split
                    // over two reads.
                    if (c.request.find("\r\n\r\n") != std::string::npos) {
                        c.requestEnded = true;
                        c.requestTick = GetTickCount();
                    }
                }
            }
            if (!FD_ISSET(c.socket, &writable))
                continue;
            // A send may take less than offered, so sent marks where the next round resumes. An
            // answer of 150000 bytes leaves as 65536, 65536 and 18928 when each piece is taken
            // whole. An empty answer goes straight to the shutdown.
            const int length = static_cast<int>(std::min<size_t>(answer.size() - c.sent, sendPieceSize));
            const int sent = length > 0 ? send(c.socket, answer.data() + c.sent, length, 0) : 0;
            if (sent == SOCKET_ERROR) {
                c.closed = WSAGetLastError() != WSAEWOULDBLOCK;
                continue;
            }
            c.sent += static_cast<size_t>(sent);
            if (c.sent == answer.size()) {
                // Ends the response for the client, while the connection still counts as open
                // until the client closes its end.
                shutdown(c.socket, SD_SEND);
                c.sendEnded = true;
            }
        }
        for (Connection& c : connections) {
            if (c.closed)
                closesocket(c.socket);
        }
        // Erased only now, as the loop above was still walking the vector.
        connections.erase(std::remove_if(connections.begin(), connections.end(),
                                         [](const Connection& c) { return c.closed; }),
                          connections.end());
        for (size_t address = 0; address < listeners.size(); ++address) {
            if (!FD_ISSET(listeners[address], &readable))
                continue;
            SOCKET accepted = accept(listeners[address], nullptr, nullptr);
            if (accepted == INVALID_SOCKET)
                continue;
            u_long nonBlocking = 1;
            ioctlsocket(accepted, FIONBIO, &nonBlocking);
            ++acceptedCount;
            Connection c;
            c.socket = accepted;
            c.address = address;
            connections.push_back(std::move(c));
        }
        // Counted after both closing and accepting, so a connection that replaces one closed in
        // the same round does not raise the peak.
        noteOpen(connections);
    }
    for (Connection& c : connections)
        closesocket(c.socket);
    openNow = 0;
}
