// location_resolution.cpp — reference resolution over texts: the reference is taken apart into
// scheme, authority, path, query and fragment, merged with the base, its dot segments removed,
// and the text put together is split again as any configured address is.
#include "engine/location_resolution.h"

#include <cstring>
#include <string>

namespace {

struct Reference {
    bool hasScheme = false;
    std::string scheme;
    bool hasAuthority = false;
    std::string authority;
    std::string path;
    bool hasQuery = false;
    std::string query;
    bool hasFragment = false;
    std::string fragment;
};

bool isSchemeCharacter(char c, bool first) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return first ? letter : letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

Reference parseReference(const std::string& text) {
    Reference ref;
    size_t at = 0;
    size_t schemeEnd = 0;
    while (schemeEnd < text.size() && isSchemeCharacter(text[schemeEnd], schemeEnd == 0))
        ++schemeEnd;
    if (schemeEnd > 0 && schemeEnd < text.size() && text[schemeEnd] == ':') {
        ref.hasScheme = true;
        for (size_t i = 0; i < schemeEnd; ++i)
            ref.scheme += text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        at = schemeEnd + 1;
    }
    if (text.compare(at, 2, "//") == 0) {
        ref.hasAuthority = true;
        const size_t end = text.find_first_of("/?#", at + 2);
        ref.authority = text.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2);
        at = end == std::string::npos ? text.size() : end;
    }
    const size_t pathEnd = text.find_first_of("?#", at);
    ref.path = text.substr(at, pathEnd == std::string::npos ? std::string::npos : pathEnd - at);
    at = pathEnd == std::string::npos ? text.size() : pathEnd;
    if (at < text.size() && text[at] == '?') {
        ref.hasQuery = true;
        const size_t end = text.find('#', at);
        ref.query = text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        at = end == std::string::npos ? text.size() : end;
    }
    if (at < text.size()) {
        ref.hasFragment = true;
        ref.fragment = text.substr(at + 1);
    }
    return ref;
}

// Removes "." and ".." segments, one pass over the input: each step moves one segment from the
// input to the output or drops the output's last, so the work is linear in the path's length.
std::string removeDotSegments(const std::string& path) {
    std::string output;
    size_t at = 0;
    const size_t size = path.size();
    auto dropLastSegment = [&output] {
        const size_t slash = output.rfind('/');
        output.erase(slash == std::string::npos ? 0 : slash);
    };
    while (at < size) {
        const char* in = path.c_str() + at;
        const size_t left = size - at;
        if (left >= 3 && std::strncmp(in, "../", 3) == 0) {
            at += 3;
        } else if (left >= 2 && std::strncmp(in, "./", 2) == 0) {
            at += 2;
        } else if (left >= 3 && std::strncmp(in, "/./", 3) == 0) {
            at += 2;
        } else if (left == 2 && std::strncmp(in, "/.", 2) == 0) {
            output += '/';
            at += 2;
        } else if (left >= 4 && std::strncmp(in, "/../", 4) == 0) {
            dropLastSegment();
            at += 3;
        } else if (left == 3 && std::strncmp(in, "/..", 3) == 0) {
            dropLastSegment();
            output += '/';
            at += 3;
        } else if ((left == 1 && in[0] == '.') || (left == 2 && in[0] == '.' && in[1] == '.')) {
            at = size;
        } else {
            const size_t next = path.find('/', at + 1);
            const size_t end = next == std::string::npos ? size : next;
            output.append(path, at, end - at);
            at = end;
        }
    }
    return output;
}

// The base's path without its query and fragment, and its query.
void splitBasePath(const char* path, std::string& basePath, bool& hasQuery, std::string& query) {
    const std::string text(path);
    const size_t fragment = text.find('#');
    const std::string beforeFragment = text.substr(0, fragment);
    const size_t question = beforeFragment.find('?');
    basePath = beforeFragment.substr(0, question);
    hasQuery = question != std::string::npos;
    query = hasQuery ? beforeFragment.substr(question + 1) : std::string();
}

std::string baseAuthority(const UrlParts& base) {
    std::string authority = base.host;
    if (base.portWritten)
        authority += ":" + std::to_string(base.port);
    return authority;
}

} // namespace

SplitResult resolveLocation(const UrlParts& base, const char* location, size_t length, UrlParts& target) {
    if (length == 0 || length > maxLocationLength || std::memchr(location, '\0', length))
        return SPLIT_REFUSED;
    const Reference ref = parseReference(std::string(location, length));

    std::string scheme = base.scheme == SCHEME_HTTPS ? "https" : "http";
    std::string authority;
    std::string path;
    bool hasQuery = false;
    std::string query;
    if (ref.hasScheme) {
        if (ref.scheme != "http" && ref.scheme != "https")
            return SPLIT_UNSUPPORTED_SCHEME;
        if (!ref.hasAuthority)
            return SPLIT_REFUSED;
        scheme = ref.scheme;
    }
    std::string basePath;
    bool baseHasQuery = false;
    std::string baseQuery;
    splitBasePath(base.path, basePath, baseHasQuery, baseQuery);
    if (ref.hasAuthority) {
        authority = ref.authority;
        path = removeDotSegments(ref.path);
        hasQuery = ref.hasQuery;
        query = ref.query;
    } else {
        authority = baseAuthority(base);
        if (ref.path.empty()) {
            path = basePath;
            hasQuery = ref.hasQuery || baseHasQuery;
            query = ref.hasQuery ? ref.query : baseQuery;
        } else {
            if (ref.path[0] == '/') {
                path = removeDotSegments(ref.path);
            } else {
                // The base always has an authority and a path that begins with "/".
                const size_t slash = basePath.rfind('/');
                path = removeDotSegments(basePath.substr(0, slash == std::string::npos ? 0 : slash + 1) + ref.path);
            }
            hasQuery = ref.hasQuery;
            query = ref.query;
        }
    }
    std::string rest = path;
    if (hasQuery)
        rest += "?" + query;
    if (ref.hasFragment)
        rest += "#" + ref.fragment;
    // A blank would end the request line early, wherever in the path it came from.
    std::string resolved = scheme + "://" + authority;
    for (char c : rest) {
        if (c == ' ')
            resolved += "%20";
        else
            resolved += c;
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
