// location_resolution.cpp — a Location value made into the next address: a relative value is
// resolved as every link is (relative_link), one that names a server has its dot segments
// removed, and the text put together is split again as any configured address is, under this
// client's rules for where a redirect may lead.
#include "engine/location_resolution.h"

#include "engine/relative_link.h"
#include "kit/ascii_case.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// "scheme://authority" and the rest of a value that names its server, the rest's path without
// its dot segments.
std::string withoutDotSegments(const std::string& value, size_t authorityStart) {
    const size_t pathStart = std::min(value.find_first_of("/?#", authorityStart), value.size());
    const size_t pathEnd = std::min(value.find_first_of("?#", pathStart), value.size());
    const std::string path = value.substr(pathStart, pathEnd - pathStart);
    return value.substr(0, pathStart) + (path.empty() ? path : removeDotSegments(path)) + value.substr(pathEnd);
}

} // namespace

SplitResult resolveLocation(const UrlParts& base, const char* location, size_t length, UrlParts& target) {
    if (length == 0 || length > maxLocationLength || std::memchr(location, '\0', length))
        return SPLIT_REFUSED;
    const std::string value(location, length);
    std::string joined;
    const size_t scheme = schemeLength(value.c_str());
    if (scheme > 0) {
        const std::string name = lowerAscii(value.substr(0, scheme - 1));
        if (name != "http" && name != "https")
            return SPLIT_UNSUPPORTED_SCHEME;
        if (value.compare(scheme, 2, "//") != 0)
            return SPLIT_REFUSED;
        joined = withoutDotSegments(name + value.substr(scheme - 1), scheme + 2);
    } else if (value.compare(0, 2, "//") == 0) {
        const std::string baseScheme = base.scheme == SCHEME_HTTPS ? "https:" : "http:";
        joined = withoutDotSegments(baseScheme + value, baseScheme.size() + 2);
    } else {
        // A base beyond the links' bound leaves the value as it stands, which does not split.
        char baseText[urlTextBufferSize];
        if (formatUrl(baseText, sizeof baseText, base) < 0)
            return SPLIT_REFUSED;
        joined = resolveLink(baseText, value.c_str());
    }
    // A blank would end the request line early, wherever in the path it came from.
    const size_t pathStart = std::min(joined.find_first_of("/?#", joined.find("//") + 2), joined.size());
    std::string resolved = joined.substr(0, pathStart);
    for (size_t i = pathStart; i < joined.size(); ++i) {
        if (joined[i] == ' ')
            resolved += "%20";
        else
            resolved += joined[i];
    }
    if (resolved.size() >= urlTextBufferSize)
        return SPLIT_REFUSED;
    UrlParts parts;
    const SplitResult result = splitUrl(resolved.c_str(), parts);
    if (result != SPLIT_OK)
        return result;
    if (base.scheme == SCHEME_HTTPS && parts.scheme == SCHEME_HTTP)
        return SPLIT_REFUSED;
    target = parts;
    return SPLIT_OK;
}
