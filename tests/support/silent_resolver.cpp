// silent_resolver.cpp — the name server of silent_resolver.h.
#include "tests/support/silent_resolver.h"

// Holds a UDP socket on port 53 and counts the datagrams that reach it without ever answering. The
// socket is bound before the thread starts; the thread polls it and raises a counter that
// waitForQueries watches from the caller's side. A start that fails after the environment check
// calls stop, so both share one way of cleaning up.
bool SilentResolver::start(const std::string& address, std::string& error) {
    char named[64] = "";
    const DWORD length = GetEnvironmentVariableA("SKIMLET_SILENT_RESOLVER", named, sizeof named);
    if (length == 0 || length >= sizeof named || address != named) {
        error = "the name server in /etc/resolv.conf is not " + address +
                ": run the program through tests/support/silent_resolver_run.sh " + address;
        return false;
    }
    WSADATA data;
    winsockStarted = WSAStartup(MAKEWORD(1, 1), &data) == 0;
    server.reset(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_port = htons(53);
    local.sin_addr.s_addr = inet_addr(address.c_str());
    if (server.get() == INVALID_SOCKET || bind(server.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        error = "UDP " + address + ":53 cannot be bound (error " + std::to_string(WSAGetLastError()) + ")";
        stop();
        return false;
    }
    stopping = false;
    if (!thread.start(threadMain, this)) {
        error = "no thread for the resolver";
        stop();
        return false;
    }
    return true;
}

bool SilentResolver::waitForQueries(int count, DWORD timeoutMs) const {
    const DWORD started = GetTickCount();
    while (received.load() < count) {
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // is 32 ms.
        if (GetTickCount() - started >= timeoutMs)
            return false;
        Sleep(5);
    }
    return true;
}

void SilentResolver::stop() {
    stopping = true;
    // The thread uses the socket without a lock, so it must have ended before the socket is
    // closed.
    thread.join();
    server.reset();
    if (winsockStarted)
        WSACleanup();
    winsockStarted = false;
}

DWORD WINAPI SilentResolver::threadMain(void* resolver) {
    static_cast<SilentResolver*>(resolver)->readQueries();
    return 0;
}

void SilentResolver::readQueries() {
    char query[1500];
    while (!stopping) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(server.get(), &readable);
        // Waking every 50 ms lets the loop see the stop flag when nothing arrives.
        timeval step = {0, 50000};
        if (select(0, &readable, nullptr, nullptr, &step) <= 0)
            continue;
        sockaddr_in from;
        int fromSize = sizeof from;
        if (recvfrom(server.get(), query, sizeof query, 0, reinterpret_cast<sockaddr*>(&from), &fromSize) > 0)
            ++received;
    }
}
