// name_lookup.h — a host name looked up on a thread of its own that a fetch can leave: no lookup
// call can be cancelled (under Wine none can even be abandoned in place), and a name server that
// never answers must not hold a stop, a settings read or the shell's unloading of the plugin. A
// left lookup holds the library until it ends; at most lookupThreadLimit run at once.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <atomic>

enum LookupResult { LOOKUP_FOUND, LOOKUP_NOT_FOUND, LOOKUP_ABORTED, LOOKUP_TIMED_OUT };

// Each stop during a lookup the name server does not answer leaves one running until the
// system's resolver gives up; a lookup beyond these waits for one of them to end.
constexpr int lookupThreadLimit = 4;

// A dotted IPv4 address is taken as it stands; a name is looked up (its first IPv4 address).
// Waits for a free lookup and its answer in short steps that test abortRequested, at most waitMs
// in all; aborted or out of time, it leaves the lookup running.
LookupResult lookUpHost(const char* host, in_addr* address, const std::atomic<bool>& abortRequested, DWORD waitMs);

// Lookup threads still running in this library, the left ones included.
int runningLookups();
