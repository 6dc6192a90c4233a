// hostile_servers.h — the loopback servers the random drive points its feeds at: good feeds,
// slow drips, silence, endless bodies, garbage and hostile documents, one kind per address (one
// farm of good feeds on several, answering side by side), and a name server that never answers
// (the drive runs under tests/support/silent_resolver_run.sh).
#pragma once

// Winsock's header must come before windows.h.
#include "tests/support/gated_server.h"
#include "tests/support/scripted_server.h"
#include "tests/support/silent_resolver.h"

#include <memory>
#include <string>
#include <vector>

struct HostileServer {
    const char* kind;  // what the address serves, as the drive's messages name it
    std::string url;   // an address of a document on it
    bool good;         // a feed the reader stores, with items and links
};

class HostileServers {
public:
    // Starts one server per kind on the random drive's addresses; false when one cannot bind.
    bool start();
    void stop();
    const std::vector<HostileServer>& list() const { return kinds; }
    // Queries that reached the silent name server.
    int nameQueries() const { return resolver.queries(); }

private:
    std::vector<HostileServer> kinds;
    std::vector<std::unique_ptr<ScriptedServer>> servers;
    GatedServer farm; // good feeds on several hosts that serve many downloads at once
    SilentResolver resolver;
};
