// http_request.cpp — the address split, the address as text and the request text of a fetch.
#include "engine/http_request.h"

#include "kit/ascii_case.h"
#include "kit/bounded_format.h"

#include <cstring>

namespace {

constexpr size_t maxHostLength = urlHostBufferSize - 2;
// A path of 2047 characters passes the split, yet formatRequest then returns -1, because the whole
// request has only 2048 bytes too.
constexpr size_t maxPathLength = urlPathBufferSize - 1;

bool isControlCharacter(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

bool holdsControlCharacter(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (isControlCharacter(text[i]))
            return true;
    }
    return false;
}

// Past "http://" or "https://" (any case), or null when the text begins with neither.
const char* afterHttpScheme(const char* text, UrlScheme& scheme) {
    if (startsWithIgnoringAsciiCase(text, "http://")) {
        scheme = SCHEME_HTTP;
        return text + 7;
    }
    if (startsWithIgnoringAsciiCase(text, "https://")) {
        scheme = SCHEME_HTTPS;
        return text + 8;
    }
    return nullptr;
}

// Where the authority begins, past the scheme and its "//", with the scheme it stands for.
SplitResult readScheme(const char* url, UrlScheme& scheme, const char*& authority) {
    authority = afterHttpScheme(url, scheme);
    if (authority)
        return SPLIT_OK;
    if (startsWithIgnoringAsciiCase(url, "feed:")) {
        const char* rest = url + 5;
        if (rest[0] == '/' && rest[1] == '/') {
            scheme = SCHEME_HTTP;
            authority = rest + 2;
            return SPLIT_OK;
        }
        authority = afterHttpScheme(rest, scheme);
        return authority ? SPLIT_OK : SPLIT_UNSUPPORTED_SCHEME;
    }
    // A scheme is a letter, then letters, digits, "+", "-" or "." up to a ":". Without one
    // the text is no address at all; "http:" without "//" is none either.
    const char* c = url;
    if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z')))
        return SPLIT_REFUSED;
    while ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '+' ||
           *c == '-' || *c == '.')
        ++c;
    if (*c != ':')
        return SPLIT_REFUSED;
    const size_t length = static_cast<size_t>(c - url);
    if ((length == 4 && startsWithIgnoringAsciiCase(url, "http")) || (length == 5 && startsWithIgnoringAsciiCase(url, "https")))
        return SPLIT_REFUSED;
    return SPLIT_UNSUPPORTED_SCHEME;
}

// 1 to 65535 in one to five digits.
bool readPort(const char* digits, size_t length, uint16_t& port) {
    if (length == 0 || length > 5)
        return false;
    uint32_t value = 0;
    for (size_t i = 0; i < length; ++i) {
        if (digits[i] < '0' || digits[i] > '9')
            return false;
        value = value * 10 + static_cast<uint32_t>(digits[i] - '0');
    }
    if (value == 0 || value > 65535)
        return false;
    port = static_cast<uint16_t>(value);
    return true;
}

} // namespace

SplitResult splitUrl(const char* url, UrlParts& parts) {
    UrlScheme scheme = SCHEME_HTTP;
    const char* authority = nullptr;
    const SplitResult schemeResult = readScheme(url, scheme, authority);
    if (schemeResult != SPLIT_OK)
        return schemeResult;
    const size_t authorityLength = std::strcspn(authority, "/?#");
    const char* rest = authority + authorityLength;
    if (holdsControlCharacter(authority, authorityLength) || std::memchr(authority, '@', authorityLength) ||
        (authorityLength > 0 && authority[0] == '['))
        return SPLIT_REFUSED;

    size_t hostLength = authorityLength;
    uint16_t port = scheme == SCHEME_HTTPS ? 443 : 80;
    bool portWritten = false;
    const char* colon = static_cast<const char*>(std::memchr(authority, ':', authorityLength));
    if (colon) {
        hostLength = static_cast<size_t>(colon - authority);
        if (!readPort(colon + 1, authorityLength - hostLength - 1, port))
            return SPLIT_REFUSED;
        portWritten = true;
    }
    // An empty host would resolve to this machine's own address.
    if (hostLength == 0 || hostLength > maxHostLength)
        return SPLIT_REFUSED;

    const size_t restLength = std::strlen(rest);
    const bool slashAdded = rest[0] != '/';
    if (restLength + (slashAdded ? 1 : 0) > maxPathLength || holdsControlCharacter(rest, restLength))
        return SPLIT_REFUSED;
    parts.scheme = scheme;
    std::memcpy(parts.host, authority, hostLength);
    parts.host[hostLength] = '\0';
    parts.port = port;
    parts.portWritten = portWritten;
    char* path = parts.path;
    if (slashAdded)
        *path++ = '/';
    std::memcpy(path, rest, restLength + 1);
    return SPLIT_OK;
}

int formatUrl(char* text, size_t size, const UrlParts& parts) {
    const char* scheme = parts.scheme == SCHEME_HTTPS ? "https" : "http";
    if (parts.portWritten)
        return formatInto(text, size, "%s://%s:%u%s", scheme, parts.host, static_cast<unsigned>(parts.port), parts.path);
    return formatInto(text, size, "%s://%s%s", scheme, parts.host, parts.path);
}

int formatRequest(char (&request)[requestBufferSize], const UrlParts& parts, const char* extraHeaders) {
    const char* headers = extraHeaders ? extraHeaders : "";
    if (parts.portWritten)
        return formatInto(request, sizeof request, "%s %s HTTP/1.0\r\nHost: %s:%u\r\n%s\r\n", "GET", parts.path,
                          parts.host, static_cast<unsigned>(parts.port), headers);
    return formatInto(request, sizeof request, "%s %s HTTP/1.0\r\nHost: %s\r\n%s\r\n", "GET", parts.path, parts.host,
                      headers);
}
