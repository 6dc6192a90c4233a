// bounded_format.h — formatting into the fixed buffers that composed texts live in.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>

#ifdef _WIN32
#define C89_FORMAT(formatIndex, firstArgument) __attribute__((format(ms_printf, formatIndex, firstArgument)))
#else
// The engine's native sanitizer build links a stand-in that answers as msvcrt does.
extern "C" int _vsnprintf(char* buffer, size_t size, const char* format, va_list arguments);
#define C89_FORMAT(formatIndex, firstArgument) __attribute__((format(printf, formatIndex, firstArgument)))
#endif

// The system C library's own formatter (msvcrt's, not MinGW's C99 one, which would add about
// 25 KB to the plugin): only C89 conversions. The length written, or -1 when the text does not
// fit: the buffer then holds the text cut to the buffer, or an empty string.
inline int formatArguments(bool cutToFit, char* buffer, size_t size, const char* format, va_list arguments) {
    if (size == 0)
        return -1;
    // msvcrt answers -1 for a text longer than size and leaves a text of exactly size unterminated.
    const int n = _vsnprintf(buffer, size, format, arguments);
    if (n < 0 || static_cast<size_t>(n) >= size) {
        buffer[cutToFit ? size - 1 : 0] = '\0';
        return -1;
    }
    return n;
}

// For commands, keys, paths and requests: one that does not fit is empty, never cut.
C89_FORMAT(3, 4) inline int formatInto(char* buffer, size_t size, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int n = formatArguments(false, buffer, size, format, arguments);
    va_end(arguments);
    return n;
}

// For texts only shown to a reader: one that does not fit is cut.
C89_FORMAT(3, 4) inline int formatCut(char* buffer, size_t size, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int n = formatArguments(true, buffer, size, format, arguments);
    va_end(arguments);
    return n;
}

// A text that does not fit is left empty rather than cut: a cut command or key would name
// something else.
template <size_t N, class... Args> const char* formatBounded(char (&buffer)[N], const char* format, Args... args) {
    formatInto(buffer, N, format, args...);
    return buffer;
}
