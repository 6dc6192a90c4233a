// loopback_listener.h — a listening socket on 127.0.0.x:80 (or :443) for the tests' own servers.
#pragma once

#include <winsock2.h>

#include <string>

// Bound to address:port with the backlog given, reusable at once by a rerun; INVALID_SOCKET when
// the address cannot be bound.
SOCKET openLoopbackListener(const std::string& address, int backlog, u_short port = 80);
