// http_request.cpp — the URL split and the request text of a fetch.
#include "engine/http_request.h"

#include "engine/bounded_format.h"

#include <cstring>

namespace {

constexpr size_t maxHostLength = urlHostBufferSize - 2;
constexpr size_t maxPathLength = urlPathBufferSize - 1;

bool holdsControlCharacter(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F)
            return true;
    }
    return false;
}

bool isHttpsScheme(const char* url, size_t length) {
    static const char scheme[] = "https:";
    if (length != sizeof scheme - 1)
        return false;
    for (size_t i = 0; i < length; ++i) {
        const char lower = url[i] >= 'A' && url[i] <= 'Z' ? static_cast<char>(url[i] - 'A' + 'a') : url[i];
        if (lower != scheme[i])
            return false;
    }
    return true;
}

} // namespace

bool splitUrl(const char* url, UrlParts& parts) {
    const char* hostStart = std::strstr(url, "//");
    if (!hostStart)
        return false;
    hostStart += 2;
    const char* pathStart = std::strchr(hostStart, '/');
    const size_t hostLength = pathStart ? static_cast<size_t>(pathStart - hostStart) : std::strlen(hostStart);
    // An empty host would resolve to this machine's own address.
    if (hostLength == 0 || hostLength > maxHostLength || holdsControlCharacter(hostStart, hostLength))
        return false;
    if (!pathStart)
        pathStart = "/";
    const size_t pathLength = std::strlen(pathStart);
    if (pathLength > maxPathLength || holdsControlCharacter(pathStart, pathLength))
        return false;
    std::memcpy(parts.host, hostStart, hostLength);
    parts.host[hostLength] = '\0';
    std::memcpy(parts.path, pathStart, pathLength + 1);
    parts.secure = isHttpsScheme(url, static_cast<size_t>(hostStart - 2 - url));
    return true;
}

int formatRequest(char (&request)[requestBufferSize], const UrlParts& parts, const char* extraHeaders) {
    return formatInto(request, sizeof request, "%s %s HTTP/1.0\r\nHost: %s\r\n%s\r\n", "GET", parts.path, parts.host,
                      extraHeaders ? extraHeaders : "");
}
