// browser_link.cpp — the link handed to the browser, percent-encoded so that a feed cannot end
// the quoted argument of the browser's command and add arguments of its own.
#include "view/browser_link.h"

#include <cstring>

namespace {

// Unreserved characters, gen-delims and sub-delims of RFC 3986, and '%' so that the escapes a
// link already holds are not encoded twice.
bool keptAsIs(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return c != '\0' && std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr;
}

} // namespace

bool isOpenableLink(const char* link) {
    return _strnicmp(link, "http://", 7) == 0 || _strnicmp(link, "https://", 8) == 0;
}

bool browserLink(const char* link, BrowserLink& out) {
    static const char hexDigits[] = "0123456789ABCDEF";
    out.text[0] = '\0';
    if (!link || !isOpenableLink(link))
        return false;
    size_t length = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(link); *p; ++p) {
        const size_t needed = keptAsIs(*p) ? 1 : 3;
        // Stops at the bound, so a link of megabytes costs no more than one that fits.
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
