// loopback_listener.cpp — the listening socket of loopback_listener.h.
#include "tests/support/loopback_listener.h"

#include "kit/owners.h"

SOCKET openLoopbackListener(const std::string& address, int backlog, u_short port) {
    Socket owned(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    const SOCKET listener = owned.get();
    if (listener == INVALID_SOCKET)
        return INVALID_SOCKET;
    // A rerun must not wait for the last run's connections to leave TIME_WAIT.
    BOOL reuse = TRUE;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse), sizeof reuse);
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = inet_addr(address.c_str());
    if (bind(listener, reinterpret_cast<const sockaddr*>(&local), sizeof local) == SOCKET_ERROR ||
        listen(listener, backlog) == SOCKET_ERROR)
        return INVALID_SOCKET;
    return owned.release();
}
