// ansi_text.cpp — code page to UTF-8 through UTF-16, as Windows converts.
#include "tools/ansi_text.h"

#include <windows.h>

#include <climits>
#include <cstring>

std::string utf8FromCodePage(const char* text, size_t length, unsigned codePage) {
    if (length == 0 || length > INT_MAX)
        return std::string();
    const int bytes = static_cast<int>(length);
    const int units = MultiByteToWideChar(codePage, 0, text, bytes, nullptr, 0);
    if (units <= 0)
        return std::string();
    std::wstring wide(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(codePage, 0, text, bytes, &wide[0], units);
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return std::string();
    std::string utf8(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, &utf8[0], size, nullptr, nullptr);
    return utf8;
}

std::string ansiToUtf8(const char* text) {
    return utf8FromCodePage(text, std::strlen(text), CP_ACP);
}
