// relative_link.cpp — reference resolution of RFC 3986 for web addresses: the base's scheme and
// host, its path merged with a relative path, "." and ".." segments removed.
#include "engine/relative_link.h"

#include "kit/ascii_case.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isSchemeChar(char c) {
    return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

} // namespace

size_t schemeLength(const char* text) {
    if (!isAsciiLetter(text[0]))
        return 0;
    size_t i = 1;
    while (isSchemeChar(text[i]))
        ++i;
    return text[i] == ':' ? i + 1 : 0;
}

// Keeps the segments as a stack that ".." pops, so "/a/b/../c" becomes "/a/c". The first character
// is taken to be the leading "/" and skipped unread.
std::string removeDotSegments(const std::string& path) {
    std::vector<std::string> kept;
    bool endsInDirectory = false;
    // The "<=" lets a path that ends in "/" yield a last empty segment, which puts that slash
    // back: "/a/" stays "/a/".
    for (size_t start = 1; start <= path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string segment = path.substr(start, end - start);
        // Set anew for each segment, so only the last one counts: "/a/b/.." ends as "/a/", not
        // "/a".
        endsInDirectory = segment == "." || segment == "..";
        if (segment == "..") {
            if (!kept.empty())
                kept.pop_back();
        } else if (segment != ".") {
            kept.push_back(segment);
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string& segment : kept)
        out += "/" + segment;
    return endsInDirectory || out.empty() ? out + "/" : out;
}

bool isWebAddress(const char* address) {
    const size_t prefix = startsWithIgnoringAsciiCase(address, "http://")    ? 7
                          : startsWithIgnoringAsciiCase(address, "https://") ? 8
                                                                        : 0;
    return prefix && address[prefix] && !std::strchr("/?#", address[prefix]);
}

std::string resolveLink(const std::string& base, const char* reference) {
    if (schemeLength(reference) || base.size() > maxBaseLength || !isWebAddress(base.c_str()))
        return reference;
    const size_t scheme = schemeLength(base.c_str());
    const size_t pathStart = std::min(base.find_first_of("/?#", scheme + 2), base.size());
    const size_t pathEnd = std::min(base.find_first_of("?#", pathStart), base.size());
    const std::string authority = base.substr(0, pathStart); // scheme and host
    const std::string basePath = base.substr(pathStart, pathEnd - pathStart);
    const std::string withoutFragment = base.substr(0, std::min(base.find('#'), base.size()));

    const std::string ref = reference;
    // Query and fragment are split off first, so that dots and slashes in them are left alone.
    const size_t refPathEnd = std::min(ref.find_first_of("?#"), ref.size());
    const std::string refPath = ref.substr(0, refPathEnd);
    const std::string refRest = ref.substr(refPathEnd);
    if (ref.empty())
        return withoutFragment;
    if (ref[0] == '#')
        return withoutFragment + ref;
    // Must come before the test for a single "/", which would match too and keep the base's host.
    if (ref.compare(0, 2, "//") == 0)
        return base.substr(0, scheme) + ref;
    if (ref[0] == '?')
        return authority + basePath + ref;
    if (ref[0] == '/')
        return authority + removeDotSegments(refPath) + refRest;
    // Drops what follows the base path's last "/": "/a/b" with "../c" merges to "/a/../c", then
    // becomes "/c".
    const std::string directory = basePath.empty() ? "/" : basePath.substr(0, basePath.rfind('/') + 1);
    return authority + removeDotSegments(directory + refPath) + refRest;
}
