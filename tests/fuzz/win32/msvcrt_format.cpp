// msvcrt_format.cpp — msvcrt's _vsnprintf for the native sanitizer build: the engine's bounded
// formatting is written against its answers, which differ from C99's vsnprintf at the edge.
#include <cstdarg>
#include <cstddef>
#include <cstdio>

extern "C" int _vsnprintf(char* buffer, size_t size, const char* format, va_list arguments) {
    va_list measured;
    va_copy(measured, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measured);
    va_end(measured);
    if (length < 0)
        return -1;
    // msvcrt fills the whole buffer and leaves it unterminated when the text is size or longer.
    char* whole = new char[static_cast<size_t>(length) + 1];
    std::vsnprintf(whole, static_cast<size_t>(length) + 1, format, arguments);
    const size_t kept = static_cast<size_t>(length) < size ? static_cast<size_t>(length) + 1 : size;
    for (size_t i = 0; i < kept; ++i)
        buffer[i] = whole[i];
    delete[] whole;
    return static_cast<size_t>(length) > size ? -1 : length;
}
