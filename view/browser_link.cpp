// browser_link.cpp — the link handed to the browser: read as a browser reads an address, so that
// it opens the host the feed named, and percent-encoded so that a feed cannot end the quoted
// argument of the browser's command and add arguments of its own.
#include "view/browser_link.h"

#include "kit/ascii_case.h"
#include "kit/code_pages.h"

#include <windows.h>

#include <cstring>

namespace {

// Unreserved characters, gen-delims and sub-delims of RFC 3986, and '%' so that the escapes a
// link already holds are not encoded twice.
bool keptAsIs(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return c != '\0' && std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr;
}

// Browsers drop these anywhere in an address...
bool droppedInside(unsigned char c) {
    return c == '\t' || c == '\n' || c == '\r';
}

// ...and these at its start and end: controls and the blank.
bool droppedAround(unsigned char c) {
    return c <= ' ';
}

// The link without what browsers drop, in at most BROWSER_LINK_MAX bytes, each of which gives at
// least one byte encoded: false when more is left, found at the first byte beyond the bound.
bool trimmedLink(const char* link, char (&out)[BROWSER_LINK_MAX + 1], size_t& length) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(link);
    while (*p && droppedAround(*p))
        ++p;
    size_t stored = 0;
    length = 0; // up to the last byte that is not dropped around
    for (; *p; ++p) {
        if (droppedInside(*p))
            continue;
        if (stored == BROWSER_LINK_MAX) {
            if (droppedAround(*p))
                continue; // beyond the bound only what is dropped at the end may follow
            return false;
        }
        out[stored++] = static_cast<char>(*p);
        if (!droppedAround(*p))
            length = stored;
    }
    out[length] = '\0';
    return true;
}

// The UTF-8 form of length bytes in codePage, zero-terminated; false when it cannot be had. UTF-8
// is taken as it is. A code page the system lacks is read as the ANSI code page.
bool utf8Form(const char* text, size_t length, uint32_t codePage, char (&out)[3 * BROWSER_LINK_MAX + 1]) {
    if (codePage == CP_UTF8) {
        std::memcpy(out, text, length);
        out[length] = '\0';
        return true;
    }
    // One unit at most for each byte, and three UTF-8 bytes at most for each unit.
    wchar_t wide[BROWSER_LINK_MAX];
    size_t units = 0;
    if (wideFromCodePage(codePage, text, length, wide, BROWSER_LINK_MAX, units) != CODE_PAGE_CONVERTED &&
        (codePage == CP_ACP ||
         wideFromCodePage(CP_ACP, text, length, wide, BROWSER_LINK_MAX, units) != CODE_PAGE_CONVERTED))
        return false;
    size_t written = 0;
    if (codePageFromWide(CP_UTF8, wide, units, out, 3 * BROWSER_LINK_MAX, written) != CODE_PAGE_CONVERTED)
        return false;
    out[written] = '\0';
    return true;
}

// Browsers read a '\' in a web address's authority and path as a '/'; the query and the fragment
// keep it (and it is encoded there).
void backslashesAsSlashes(char* link) {
    for (; *link && *link != '?' && *link != '#'; ++link) {
        if (*link == '\\')
            *link = '/';
    }
}

bool namesWebScheme(const char* link) {
    return startsWithIgnoringAsciiCase(link, "http://") || startsWithIgnoringAsciiCase(link, "https://");
}

} // namespace

bool browserLink(const char* link, uint32_t codePage, BrowserLink& out) {
    static const char hexDigits[] = "0123456789ABCDEF";
    out.text[0] = '\0';
    char trimmed[BROWSER_LINK_MAX + 1];
    size_t trimmedLength = 0;
    if (!link || !trimmedLink(link, trimmed, trimmedLength) || trimmedLength == 0)
        return false;
    char utf8[3 * BROWSER_LINK_MAX + 1];
    if (!utf8Form(trimmed, trimmedLength, codePage, utf8))
        return false;
    backslashesAsSlashes(utf8);
    if (!namesWebScheme(utf8))
        return false;
    size_t length = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p; ++p) {
        const size_t needed = keptAsIs(*p) ? 1 : 3;
        if (needed > BROWSER_LINK_MAX - length) {
            out.text[0] = '\0';
            return false;
        }
        if (needed == 1) {
            out.text[length++] = static_cast<char>(*p);
        } else {
            out.text[length++] = '%';
            out.text[length++] = hexDigits[*p >> 4];
            out.text[length++] = hexDigits[*p & 0x0F];
        }
    }
    out.text[length] = '\0';
    return true;
}
