// scripted_server.cpp — the scripted test peer: one thread that accepts and serves connections
// in turn, waiting on sockets in short slices so that stop() is never held up by a silent client.
#include "tests/support/scripted_server.h"

#include "tests/support/loopback_listener.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr u_short httpPort = 80;
constexpr long waitSliceMicroseconds = 10000;
constexpr DWORD silentPollMs = 10;
// A client whose request never ends its header block gets the reply anyway, so that a test
// fails on what the client does with it instead of waiting for ever.
constexpr DWORD requestWaitMs = 5000;
constexpr size_t sendPieceSize = 64 * 1024;
// A loopback connection completes at once; one still pending after this long was dropped.
constexpr long fillerConnectSeconds = 2;
constexpr int maxBacklogFillers = 8;

} // namespace

ScriptedServer::ScriptedServer() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    InitializeConditionVariable(&progress);
}

ScriptedServer::~ScriptedServer() {
    stop();
    WSACleanup();
}

bool ScriptedServer::start(const std::string& address, std::vector<ScriptedReply> replies, u_short port) {
    if (thread.started() || listener.get() != INVALID_SOCKET || replies.empty())
        return false;
    script = std::move(replies);
    if (!listenOn(address, SOMAXCONN, port))
        return false;
    stopping = false;
    if (!thread.start(threadMain, this)) {
        listener.reset();
        return false;
    }
    return true;
}

bool ScriptedServer::startNeverAccepting(const std::string& address) {
    if (thread.started() || listener.get() != INVALID_SOCKET || !listenOn(address, 0))
        return false;
    sockaddr_in peer = {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(httpPort);
    peer.sin_addr.s_addr = inet_addr(address.c_str());
    // Linux completes connections until the accept queue exceeds the backlog and drops every
    // later attempt; the first of this server's own attempts that stays pending shows it.
    for (int i = 0; i < maxBacklogFillers; ++i) {
        const SOCKET filler = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (filler == INVALID_SOCKET)
            break;
        backlogFillers.emplace_back(filler);
        u_long nonBlocking = 1;
        if (ioctlsocket(filler, FIONBIO, &nonBlocking) == SOCKET_ERROR)
            break;
        if (connect(filler, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0)
            continue;
        if (WSAGetLastError() != WSAEWOULDBLOCK)
            break;
        fd_set writable;
        fd_set failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(filler, &writable);
        FD_SET(filler, &failed);
        timeval wait = {fillerConnectSeconds, 0};
        int ready = select(0, nullptr, &writable, &failed, &wait);
        if (ready == 0)
            return true;
        int error = 0;
        int size = sizeof error;
        if (ready == SOCKET_ERROR || FD_ISSET(filler, &failed) ||
            getsockopt(filler, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) == SOCKET_ERROR || error != 0)
            break;
    }
    stop();
    return false;
}

void ScriptedServer::stop() {
    stopping = true;
    thread.join();
    backlogFillers.clear();
    listener.reset();
}

bool ScriptedServer::listenOn(const std::string& address, int backlog, u_short port) {
    listener.reset(openLoopbackListener(address, backlog, port));
    return listener.get() != INVALID_SOCKET;
}

bool ScriptedServer::waitForReplies(int count, DWORD timeoutMs) {
    return waitForCount(false, count, timeoutMs);
}

bool ScriptedServer::waitForClosed(int count, DWORD timeoutMs) {
    return waitForCount(true, count, timeoutMs);
}

std::vector<std::string> ScriptedServer::received() {
    SectionHold hold(lock);
    return connectionBytes;
}

int ScriptedServer::countOf(bool closed) const {
    return closed ? static_cast<int>(connectionBytes.size()) : repliesSent;
}

bool ScriptedServer::waitForCount(bool closed, int count, DWORD timeoutMs) {
    DWORD startTick = GetTickCount();
    SectionHold hold(lock);
    bool reached = countOf(closed) >= count;
    while (!reached) {
        DWORD elapsed = GetTickCount() - startTick;
        if (elapsed >= timeoutMs)
            break;
        SleepConditionVariableCS(&progress, lock.get(), timeoutMs - elapsed);
        reached = countOf(closed) >= count;
    }
    return reached;
}

DWORD WINAPI ScriptedServer::threadMain(void* server) {
    static_cast<ScriptedServer*>(server)->acceptConnections();
    return 0;
}

void ScriptedServer::acceptConnections() {
    size_t next = 0;
    while (waitUntilReady(listener.get(), false)) {
        Socket connection(accept(listener.get(), nullptr, nullptr));
        if (connection.get() == INVALID_SOCKET)
            continue;
        // Each block leaves in its own segments instead of waiting to be merged with the next.
        BOOL noDelay = TRUE;
        setsockopt(connection.get(), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay),
                   sizeof noDelay);
        // Under Wine a socket the client has reset can read as ready and then block in recv for
        // good, which would keep stop() from ever joining; so no call on it may block.
        u_long nonBlocking = 1;
        ioctlsocket(connection.get(), FIONBIO, &nonBlocking);
        serveConnection(connection, script[std::min(next, script.size() - 1)]);
        ++next;
    }
}

void ScriptedServer::serveConnection(Socket& connection, const ScriptedReply& reply) {
    if (reply.silent) {
        countReply();
        while (!stopping)
            Sleep(silentPollMs);
        connection.reset(); // closed before it counts as ended
        recordEnded(std::string());
        return;
    }
    std::string bytes;
    DWORD acceptedTick = GetTickCount();
    while (bytes.find("\r\n\r\n") == std::string::npos) {
        DWORD waited = GetTickCount() - acceptedTick;
        if (waited >= requestWaitMs || !receiveSome(connection.get(), bytes, requestWaitMs - waited))
            break;
    }
    bool sending = true;
    for (size_t i = 0; i < reply.blocks.size() && sending; ++i) {
        if (i > 0)
            Sleep(reply.pauseMs);
        sending = sendAll(connection.get(), reply.blocks[i]);
    }
    countReply();

    if (!reply.holdOpen)
        shutdown(connection.get(), SD_SEND);
    // Whatever else the client sends is recorded too, until it closes.
    while (receiveSome(connection.get(), bytes)) {
    }
    connection.reset(); // closed before it counts as ended
    recordEnded(std::move(bytes));
}

void ScriptedServer::countReply() {
    SectionHold hold(lock);
    ++repliesSent;
    WakeAllConditionVariable(&progress);
}

void ScriptedServer::recordEnded(std::string bytes) {
    SectionHold hold(lock);
    connectionBytes.push_back(std::move(bytes));
    WakeAllConditionVariable(&progress);
}

bool ScriptedServer::waitUntilReady(SOCKET target, bool forWriting, DWORD timeoutMs) {
    DWORD startTick = GetTickCount();
    while (!stopping && (timeoutMs == INFINITE || GetTickCount() - startTick < timeoutMs)) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(target, &set);
        timeval slice = {0, waitSliceMicroseconds};
        int ready = select(0, forWriting ? nullptr : &set, forWriting ? &set : nullptr, nullptr, &slice);
        if (ready == SOCKET_ERROR)
            return false;
        if (ready > 0)
            return true;
    }
    return false;
}

bool ScriptedServer::receiveSome(SOCKET connection, std::string& bytes, DWORD timeoutMs) {
    if (!waitUntilReady(connection, false, timeoutMs))
        return false;
    char block[4096];
    int received = recv(connection, block, sizeof block, 0);
    if (received == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
        Sleep(silentPollMs); // readiness without data: wait as select would have
        return !stopping;
    }
    if (received <= 0)
        return false;
    bytes.append(block, static_cast<size_t>(received));
    return true;
}

bool ScriptedServer::sendAll(SOCKET connection, const std::string& block) {
    size_t offset = 0;
    while (offset < block.size()) {
        if (!waitUntilReady(connection, true))
            return false;
        int piece = static_cast<int>(std::min(block.size() - offset, sendPieceSize));
        int sent = send(connection, block.data() + offset, piece, 0);
        if (sent == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK)
            continue;
        if (sent == SOCKET_ERROR)
            return false;
        offset += static_cast<size_t>(sent);
    }
    return true;
}
