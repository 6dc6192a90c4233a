// ansi_text.cpp — ANSI code page to UTF-8 through UTF-16, as Windows converts.
#include "tools/ansi_text.h"

#include <windows.h>

std::string ansiToUtf8(const char* text) {
    // Given -1 as the length, both conversions count and write the terminating zero, so the sizes
    // are at least 1 on success. The last resize drops that zero: "abc" gives bytes 4 and a string
    // of 3.
    int units = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (units <= 0)
        return std::string();
    std::wstring wide(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], units);
    int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return std::string();
    std::string utf8(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, &utf8[0], bytes, nullptr, nullptr);
    utf8.resize(static_cast<size_t>(bytes - 1));
    return utf8;
}
