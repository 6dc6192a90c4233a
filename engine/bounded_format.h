// bounded_format.h — formatting into the fixed buffers that composed texts live in.
#pragma once

#include <cstddef>
#include <cstdio>

// A text that does not fit is left empty rather than cut: a cut command or key would name
// something else.
template <size_t N, class... Args> const char* formatBounded(char (&buffer)[N], const char* format, Args... args) {
    const int n = std::snprintf(buffer, N, format, args...);
    if (n < 0 || static_cast<size_t>(n) >= N)
        buffer[0] = '\0';
    return buffer;
}
