// scripted_server.h — a test peer on 127.0.0.x:80 (or another port) that plays a fixed reply on each connection,
// including replies no real server sends (silence, or never accepting at all), and records the
// exact bytes each connection received.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include "kit/owners.h"

#include <atomic>
#include <deque>
#include <string>
#include <vector>

// What the server does on one connection once it has read the request's header block (or
// waited 5 s for it).
struct ScriptedReply {
    std::vector<std::string> blocks; // sent in order, each after a pause so the client sees them apart
    DWORD pauseMs = 20;              // between two blocks
    // Afterwards keep the connection open, sending nothing, until the client closes it or the
    // server stops; otherwise close the sending side and wait for the client to close.
    bool holdOpen = false;
    // Accept, then neither read nor send nor close until the server stops: the client's own
    // shutdown reaches no one. The connection counts as replied to once accepted.
    bool silent = false;
};

class ScriptedServer {
public:
    ScriptedServer();
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    // Listens on address:port, serving one connection at a time: the n-th connection gets
    // replies[n], any later one the last reply. False when the address cannot be bound.
    bool start(const std::string& address, std::vector<ScriptedReply> replies, u_short port = 80);
    // Listens on address:80 with a full backlog and never accepts: the system drops a client's
    // connection attempts, so its connect stays pending. False when that state cannot be made.
    bool startNeverAccepting(const std::string& address);
    // Until `count` connections have had their whole reply sent.
    bool waitForReplies(int count, DWORD timeoutMs);
    // Until `count` connections have ended: the client closed (or the server stopped) and the
    // server closed its socket. Shows that the client released its connection.
    bool waitForClosed(int count, DWORD timeoutMs);
    // What each ended connection received, in the order the connections were accepted.
    std::vector<std::string> received();
    // Ends a held connection, closes every socket and joins the thread; safe to repeat.
    void stop();

private:
    static DWORD WINAPI threadMain(void* server);
    void acceptConnections();
    void serveConnection(Socket& connection, const ScriptedReply& reply);
    void countReply();
    void recordEnded(std::string bytes);
    // False once the server is stopping, on a socket error, or after timeoutMs.
    bool waitUntilReady(SOCKET target, bool forWriting, DWORD timeoutMs = INFINITE);
    bool receiveSome(SOCKET connection, std::string& bytes, DWORD timeoutMs = INFINITE);
    bool sendAll(SOCKET connection, const std::string& block);
    bool listenOn(const std::string& address, int backlog, u_short port = 80);
    int countOf(bool closed) const; // call under lock
    bool waitForCount(bool closed, int count, DWORD timeoutMs);

    std::vector<ScriptedReply> script;
    Socket listener; // used by the thread while it runs
    WorkerThread thread;
    std::atomic<bool> stopping{false};
    CriticalSection lock;
    CONDITION_VARIABLE progress;              // signalled whenever one of the two below grows
    int repliesSent = 0;                      // guarded by lock
    std::vector<std::string> connectionBytes; // one per ended connection; guarded by lock
    std::deque<Socket> backlogFillers;        // this server's own connections that fill its backlog
};
