// browser_reading.h — a web address as a browser reads it, for the fuzz targets' checks of the
// links handed to the browser: found by the browser's own steps, not by the plugin's code.
#pragma once

#include "fuzz_require.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace browser_reading {

inline char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The text's characters as UTF-8, as the browser gets them; a code page the system lacks is read
// as the ANSI one, and UTF-8 stays as it is.
inline std::string utf8Of(const std::string& text, uint32_t codePage) {
    if (codePage == CP_UTF8 || text.empty())
        return text;
    if (codePage != 1252)
        codePage = CP_ACP;
    std::wstring wide(text.size(), L'\0');
    const int units = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &wide[0],
                                          static_cast<int>(wide.size()));
    require(units > 0, "the stand-in could not widen a legacy text");
    std::string utf8(3 * static_cast<size_t>(units), '\0');
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, &utf8[0], static_cast<int>(utf8.size()),
                                          nullptr, nullptr);
    require(bytes > 0, "the stand-in could not write UTF-8");
    utf8.resize(static_cast<size_t>(bytes));
    return utf8;
}

// The host of a web address as a browser reads it, escapes decoded; false for another scheme.
inline bool browserHost(const std::string& address, std::string& host) {
    std::string text;
    for (char c : address) {
        if (c != '\t' && c != '\n' && c != '\r')
            text += c;
    }
    size_t start = 0;
    size_t end = text.size();
    while (start < end && static_cast<unsigned char>(text[start]) <= ' ')
        ++start;
    while (end > start && static_cast<unsigned char>(text[end - 1]) <= ' ')
        --end;
    text = text.substr(start, end - start);
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    std::string scheme = text.substr(0, colon);
    for (char& c : scheme)
        c = lower(c);
    if (scheme != "http" && scheme != "https")
        return false;
    size_t at = colon + 1;
    while (at < text.size() && (text[at] == '/' || text[at] == '\\'))
        ++at;
    const std::string authority = text.substr(at, text.find_first_of("/\\?#", at) - at);
    const size_t lastAt = authority.rfind('@');
    const std::string encoded = lastAt == std::string::npos ? authority : authority.substr(lastAt + 1);
    host.clear();
    for (size_t i = 0; i < encoded.size(); ++i) {
        const auto hex = [](char c) {
            return c >= '0' && c <= '9' ? c - '0' : (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') ? lower(c) - 'a' + 10 : -1;
        };
        if (encoded[i] == '%' && i + 2 < encoded.size() && hex(encoded[i + 1]) >= 0 && hex(encoded[i + 2]) >= 0) {
            host += static_cast<char>(hex(encoded[i + 1]) * 16 + hex(encoded[i + 2]));
            i += 2;
        } else {
            host += encoded[i];
        }
    }
    return true;
}

// What opened holds when browserLink gave true for the stored link in codePage: one argument of
// printable ASCII that names the host a browser reads in the stored link.
inline void requireOpenedAsStored(const char* opened, const std::string& stored, uint32_t codePage) {
    for (const char* p = opened; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        require(c > ' ' && c < 0x7F && c != '"', "the link to open could split or end the quoted argument");
    }
    std::string openedHost;
    require(browserHost(opened, openedHost), "a link that is no web address was opened");
    std::string storedHost;
    require(browserHost(utf8Of(stored, codePage), storedHost), "the stored link is no web address to a browser");
    require(openedHost == storedHost, "the browser is sent to another host than the link names");
}

} // namespace browser_reading
