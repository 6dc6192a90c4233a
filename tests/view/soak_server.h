// soak_server.h — a loopback peer on 127.0.0.x:80 for long runs: it serves any number of
// connections at once (up to the select limit), each in the server's one manner, and keeps no
// record of them, so its memory stays flat however many connections it sees.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include "kit/owners.h"

#include <atomic>
#include <string>

enum class SoakManner {
    feed,    // a small RSS document whose item links are new on every connection
    drip,    // the header and the start of a document, then one item every 20 ms until the client leaves
    silent,  // accepts, reads and discards, never answers
    large,   // a valid document of about half a MiB, as fast as the client reads
    endless, // an endless body, as fast as the client reads: the client's response limit ends it
};

class SoakServer {
public:
    SoakServer();
    ~SoakServer();
    SoakServer(const SoakServer&) = delete;
    SoakServer& operator=(const SoakServer&) = delete;

    // False when address:80 cannot be bound or no thread can be made.
    bool start(const std::string& address, SoakManner manner);
    // Closes every connection and the listener and joins the thread; safe to repeat.
    void stop();
    // Connections accepted since the start.
    long accepted() const { return acceptedCount.load(); }

private:
    static DWORD WINAPI threadMain(void* server);
    void serve();

    SoakManner manner = SoakManner::feed;
    std::string largeBody; // built once at start for the large manner
    Socket listener;
    std::atomic<bool> stopping{false};
    std::atomic<long> acceptedCount{0};
    WorkerThread thread; // last: joined before what it uses goes
};
