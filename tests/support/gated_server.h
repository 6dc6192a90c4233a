// gated_server.h — a loopback peer on several addresses at once that serves any number of
// connections side by side, as a farm of feed servers would: every connection gets the one
// response, once the gate is open and a fixed time after its request arrived. It counts the
// connections open at once, on each address and in all, and the most there ever were, so a test
// can see how many downloads a client runs side by side.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include "kit/owners.h"

#include <atomic>
#include <string>
#include <vector>

class GatedServer {
public:
    GatedServer();
    ~GatedServer();
    GatedServer(const GatedServer&) = delete;
    GatedServer& operator=(const GatedServer&) = delete;

    // Listens on each address at port; a connection's answer waits for answerAfterMs after its
    // request and for the gate, which starts open or shut. False when an address cannot be bound.
    bool start(const std::vector<std::string>& addresses, const std::string& response, DWORD answerAfterMs,
               bool gateOpen, u_short port = 80);
    void openGate() { gateIsOpen = true; }
    // Until at least count connections are open at once; false after timeoutMs.
    bool waitForOpen(int count, DWORD timeoutMs) const;
    // Until no connection is open: every client has closed its end.
    bool waitForAllClosed(DWORD timeoutMs) const;
    int mostOpen() const { return mostOpenInAll.load(); }
    int mostOpenOnOneAddress() const { return mostOpenOnOne.load(); }
    long accepted() const { return acceptedCount.load(); }
    // Closes every connection and listener and joins the thread; safe to repeat.
    void stop();

private:
    struct Connection;
    static DWORD WINAPI threadMain(void* server);
    void serve();
    void noteOpen(const std::vector<Connection>& connections);

    std::vector<SOCKET> listeners;
    std::string answer;
    DWORD answerDelayMs = 0;
    std::atomic<bool> gateIsOpen{false};
    std::atomic<bool> stopping{false};
    std::atomic<int> openNow{0};
    std::atomic<int> mostOpenInAll{0};
    std::atomic<int> mostOpenOnOne{0};
    std::atomic<long> acceptedCount{0};
    WorkerThread thread; // last: joined before what it uses goes
};

// A 200 response with a content type of RSS and the body.
std::string rssResponse(const std::string& body);
