// fuzz_require.h — how a fuzz target reports a broken invariant: it names it and aborts, which
// libFuzzer takes for a failure and answers by keeping the input.
#pragma once

#include <cstdio>
#include <cstdlib>

inline void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "broken invariant: %s\n", what);
        std::abort();
    }
}
