// silent_resolver.h — a name server on 127.0.0.x:53 that reads every query and never answers.
// Test programs that use it run under tests/support/silent_resolver_run.sh, which gives them a
// /etc/resolv.conf of their own that names it and nothing else. Wine binds a UDP socket given a
// loopback address to port 53 of the whole loopback interface, so only one runs at a time.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include "kit/owners.h"

#include <atomic>
#include <string>

class SilentResolver {
public:
    SilentResolver() = default;
    ~SilentResolver() { stop(); }
    SilentResolver(const SilentResolver&) = delete;
    SilentResolver& operator=(const SilentResolver&) = delete;

    // Reads queries on UDP address:53. Fails, saying why, unless the program runs where
    // /etc/resolv.conf names only this server: a lookup must never reach a real one.
    bool start(const std::string& address, std::string& error);
    int queries() const { return received.load(); }
    // Until at least count queries have arrived.
    bool waitForQueries(int count, DWORD timeoutMs) const;
    void stop();

private:
    static DWORD WINAPI threadMain(void* resolver);
    void readQueries();

    bool winsockStarted = false;
    Socket server; // read by the thread while it runs
    WorkerThread thread;
    std::atomic<bool> stopping{false};
    std::atomic<int> received{0};
};
