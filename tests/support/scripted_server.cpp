// scripted_server.cpp — the scripted test peer: one thread that accepts and serves connections
// in turn, waiting on sockets in short slices so that stop() is never held up by a silent client.
#include "tests/support/scripted_server.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr u_short httpPort = 80;
constexpr long waitSliceMicroseconds = 10000;
constexpr DWORD blockPauseMs = 20;
// A client whose request never ends its header block gets the reply anyway, so that a test
// fails on what the client does with it instead of waiting for ever.
constexpr DWORD requestWaitMs = 5000;
constexpr size_t sendPieceSize = 64 * 1024;

} // namespace

ScriptedServer::ScriptedServer() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    InitializeCriticalSection(&lock);
    InitializeConditionVariable(&progress);
}

ScriptedServer::~ScriptedServer() {
    stop();
    DeleteCriticalSection(&lock);
    WSACleanup();
}

bool ScriptedServer::start(const char* address, std::vector<ScriptedReply> replies) {
    if (thread || listener != INVALID_SOCKET || replies.empty())
        return false;
    script = std::move(replies);
    listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener == INVALID_SOCKET)
        return false;
    // A rerun must not wait for the last run's connections to leave TIME_WAIT.
    BOOL reuse = TRUE;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse), sizeof reuse);
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_port = htons(httpPort);
    local.sin_addr.s_addr = inet_addr(address);
    if (bind(listener, reinterpret_cast<const sockaddr*>(&local), sizeof local) == SOCKET_ERROR ||
        listen(listener, SOMAXCONN) == SOCKET_ERROR) {
        closesocket(listener);
        listener = INVALID_SOCKET;
        return false;
    }
    stopping = false;
    thread = CreateThread(nullptr, 0, threadMain, this, 0, nullptr);
    if (!thread) {
        closesocket(listener);
        listener = INVALID_SOCKET;
        return false;
    }
    return true;
}

void ScriptedServer::stop() {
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

bool ScriptedServer::waitForReplies(int count, DWORD timeoutMs) {
    return waitForCount(false, count, timeoutMs);
}

bool ScriptedServer::waitForClosed(int count, DWORD timeoutMs) {
    return waitForCount(true, count, timeoutMs);
}

std::vector<std::string> ScriptedServer::received() {
    EnterCriticalSection(&lock);
    std::vector<std::string> copy = connectionBytes;
    LeaveCriticalSection(&lock);
    return copy;
}

int ScriptedServer::countOf(bool closed) const {
    return closed ? static_cast<int>(connectionBytes.size()) : repliesSent;
}

bool ScriptedServer::waitForCount(bool closed, int count, DWORD timeoutMs) {
    DWORD startTick = GetTickCount();
    EnterCriticalSection(&lock);
    bool reached = countOf(closed) >= count;
    while (!reached) {
        DWORD elapsed = GetTickCount() - startTick;
        if (elapsed >= timeoutMs)
            break;
        SleepConditionVariableCS(&progress, &lock, timeoutMs - elapsed);
        reached = countOf(closed) >= count;
    }
    LeaveCriticalSection(&lock);
    return reached;
}

DWORD WINAPI ScriptedServer::threadMain(void* server) {
    static_cast<ScriptedServer*>(server)->acceptConnections();
    return 0;
}

void ScriptedServer::acceptConnections() {
    size_t next = 0;
    while (waitUntilReady(listener, false)) {
        SOCKET connection = accept(listener, nullptr, nullptr);
        if (connection == INVALID_SOCKET)
            continue;
        // Each block leaves in its own segments instead of waiting to be merged with the next.
        BOOL noDelay = TRUE;
        setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
        serveConnection(connection, script[std::min(next, script.size() - 1)]);
        ++next;
    }
}

void ScriptedServer::serveConnection(SOCKET connection, const ScriptedReply& reply) {
    std::string bytes;
    DWORD acceptedTick = GetTickCount();
    while (bytes.find("\r\n\r\n") == std::string::npos) {
        DWORD waited = GetTickCount() - acceptedTick;
        if (waited >= requestWaitMs || !receiveSome(connection, bytes, requestWaitMs - waited))
            break;
    }
    bool sending = true;
    for (size_t i = 0; i < reply.blocks.size() && sending; ++i) {
        if (i > 0)
            Sleep(blockPauseMs);
        sending = sendAll(connection, reply.blocks[i]);
    }
    EnterCriticalSection(&lock);
    ++repliesSent;
    WakeAllConditionVariable(&progress);
    LeaveCriticalSection(&lock);

    if (!reply.holdOpen)
        shutdown(connection, SD_SEND);
    // Whatever else the client sends is recorded too, until it closes.
    while (receiveSome(connection, bytes)) {
    }
    closesocket(connection);

    EnterCriticalSection(&lock);
    connectionBytes.push_back(std::move(bytes));
    WakeAllConditionVariable(&progress);
    LeaveCriticalSection(&lock);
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
        if (sent == SOCKET_ERROR)
            return false;
        offset += static_cast<size_t>(sent);
    }
    return true;
}
