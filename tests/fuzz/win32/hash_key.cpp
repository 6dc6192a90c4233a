// hash_key.cpp — the keyed hash's key for the native fuzz build: a fixed one, so that a failing
// input fails again when it is run anew.
#include "engine/hash_key.h"

HashKey randomHashKey() {
    return {0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull};
}
