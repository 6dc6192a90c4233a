// hash_key.h — the secret key of a keyed hash, drawn from the system's random source, so that
// nobody outside the process can choose texts that all land in the same slots of a table.
#pragma once

#include <cstdint>

struct HashKey {
    uint64_t k0, k1;
};

// A fresh key; should the random source fail, one mixed from the clock and addresses.
HashKey randomHashKey();
