// hash_key.cpp — keys from RtlGenRandom (advapi32's SystemFunction036).
#include "engine/hash_key.h"

#include <windows.h>

#include <ntsecapi.h>

HashKey randomHashKey() {
    HashKey key = {0, 0};
    if (RtlGenRandom(&key, sizeof key))
        return key;
    // Weaker, but still unknown to a feed's author.
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    key.k0 = static_cast<uint64_t>(counter.QuadPart) ^ (static_cast<uint64_t>(GetCurrentThreadId()) << 32);
    key.k1 = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&key)) ^ (static_cast<uint64_t>(GetTickCount()) << 29);
    return key;
}
