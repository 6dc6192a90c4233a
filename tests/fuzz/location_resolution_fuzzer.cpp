// location_resolution_fuzzer.cpp — a Location value resolved against an address. The input's
// first line is the base address, the rest the value. The outcome and the address are those of a
// plain model of RFC 3986's resolution (its appendix B split, its merge, dot segments removed with
// a stack of segments), with this client's policy on top. Whatever it is, a resolution that
// succeeds gives an http or https address (never https down to http) that is its own text split
// again and keeps the base's server for a value that names none; from a base without dot segments
// (a value of only a query or fragment keeps the base's path as it is) it has none left in its
// path and resolves to itself. A failed one leaves the target alone.
#include "engine/location_resolution.h"
#include "engine/relative_link.h"
#include "fuzz_require.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

bool sameParts(const UrlParts& a, const UrlParts& b) {
    return a.scheme == b.scheme && a.port == b.port && a.portWritten == b.portWritten &&
           std::strcmp(a.host, b.host) == 0 && std::strcmp(a.path, b.path) == 0;
}

struct ModelReference {
    bool hasScheme = false, hasAuthority = false, hasQuery = false, hasFragment = false;
    std::string scheme, authority, path, query, fragment;
};

// ^(([^:/?#]+):)?(//([^/?#]*))?([^?#]*)(\?([^#]*))?(#(.*))?
ModelReference splitReference(const std::string& text) {
    ModelReference ref;
    size_t at = 0;
    const size_t schemeEnd = text.find_first_of(":/?#");
    if (schemeEnd != std::string::npos && schemeEnd > 0 && text[schemeEnd] == ':') {
        ref.hasScheme = true;
        ref.scheme = text.substr(0, schemeEnd);
        at = schemeEnd + 1;
    }
    if (text.compare(at, 2, "//") == 0) {
        ref.hasAuthority = true;
        const size_t end = std::min(text.find_first_of("/?#", at + 2), text.size());
        ref.authority = text.substr(at + 2, end - at - 2);
        at = end;
    }
    const size_t pathEnd = std::min(text.find_first_of("?#", at), text.size());
    ref.path = text.substr(at, pathEnd - at);
    at = pathEnd;
    if (at < text.size() && text[at] == '?') {
        ref.hasQuery = true;
        const size_t end = std::min(text.find('#', at), text.size());
        ref.query = text.substr(at + 1, end - at - 1);
        at = end;
    }
    if (at < text.size()) {
        ref.hasFragment = true;
        ref.fragment = text.substr(at + 1);
    }
    return ref;
}

// For a path that is empty or begins with "/".
std::string withoutDotSegments(const std::string& path) {
    if (path.empty())
        return path;
    std::vector<std::string> kept;
    bool endsInDirectory = false;
    size_t at = 1;
    for (;;) {
        const size_t end = std::min(path.find('/', at), path.size());
        const std::string segment = path.substr(at, end - at);
        const bool last = end == path.size();
        if (segment == ".." && !kept.empty())
            kept.pop_back();
        if (segment != "." && segment != "..")
            kept.push_back(segment);
        endsInDirectory = last && (segment == "." || segment == "..");
        if (last)
            break;
        at = end + 1;
    }
    std::string out;
    for (const std::string& segment : kept)
        out += "/" + segment;
    if (out.empty() || endsInDirectory)
        out += "/";
    return out;
}

std::string lowered(std::string text) {
    for (char& c : text)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return text;
}

bool isSchemeName(const std::string& scheme) {
    if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme[0])))
        return false;
    for (char c : scheme)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    return true;
}

// The model's outcome, with the address as text when it resolves. False when the value's scheme
// part is no scheme name: the standard's split and the scheme's grammar part ways there.
bool modelResolution(const UrlParts& base, const std::string& value, SplitResult& result, std::string& address) {
    const ModelReference ref = splitReference(value);
    if (ref.hasScheme && !isSchemeName(ref.scheme))
        return false;
    if (ref.hasScheme && lowered(ref.scheme) != "http" && lowered(ref.scheme) != "https") {
        result = SPLIT_UNSUPPORTED_SCHEME;
        return true;
    }
    if (ref.hasScheme && !ref.hasAuthority) {
        result = SPLIT_REFUSED;
        return true;
    }
    const std::string basePathAndQuery = std::string(base.path).substr(0, std::string(base.path).find('#'));
    const size_t question = basePathAndQuery.find('?');
    const std::string basePath = basePathAndQuery.substr(0, question);
    std::string scheme = ref.hasScheme ? lowered(ref.scheme) : base.scheme == SCHEME_HTTPS ? "https" : "http";
    std::string authority, path, query;
    bool hasQuery = ref.hasQuery;
    query = ref.query;
    if (ref.hasAuthority) {
        authority = ref.authority;
        path = withoutDotSegments(ref.path);
    } else {
        char baseText[urlTextBufferSize];
        if (formatUrl(baseText, sizeof baseText, base) > static_cast<int>(maxBaseLength)) {
            result = SPLIT_REFUSED; // the bound every relative link has
            return true;
        }
        authority = std::string(base.host) + (base.portWritten ? ":" + std::to_string(base.port) : "");
        if (ref.path.empty()) {
            path = basePath;
            if (!ref.hasQuery && question != std::string::npos) {
                hasQuery = true;
                query = basePathAndQuery.substr(question + 1);
            }
        } else if (ref.path[0] == '/') {
            path = withoutDotSegments(ref.path);
        } else {
            path = withoutDotSegments(basePath.substr(0, basePath.rfind('/') + 1) + ref.path);
        }
    }
    std::string rest = path + (hasQuery ? "?" + query : "") + (ref.hasFragment ? "#" + ref.fragment : "");
    std::string encoded;
    for (char c : rest)
        encoded += c == ' ' ? std::string("%20") : std::string(1, c);
    const std::string text = scheme + "://" + authority + encoded;
    UrlParts parts;
    result = text.size() < urlTextBufferSize ? splitUrl(text.c_str(), parts) : SPLIT_REFUSED;
    if (result == SPLIT_OK && base.scheme == SCHEME_HTTPS && parts.scheme == SCHEME_HTTP)
        result = SPLIT_REFUSED;
    if (result == SPLIT_OK) {
        char formatted[urlTextBufferSize];
        formatUrl(formatted, sizeof formatted, parts);
        address = formatted;
    }
    return true;
}

bool holdsDotSegment(const std::string& path) {
    const std::string segments = path.substr(0, path.find_first_of("?#")) + "/";
    return segments.find("/./") != std::string::npos || segments.find("/../") != std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    const char* lineEnd = static_cast<const char*>(std::memchr(bytes, '\n', size));
    if (!lineEnd)
        return 0;
    const std::string baseText(bytes, static_cast<size_t>(lineEnd - bytes));
    UrlParts base;
    if (baseText.find('\0') != std::string::npos || splitUrl(baseText.c_str(), base) != SPLIT_OK)
        return 0;
    // The value from an exact-size copy, so that a read past its end is seen.
    const size_t length = size - static_cast<size_t>(lineEnd - bytes) - 1;
    std::unique_ptr<char[]> location(new char[length ? length : 1]);
    std::memcpy(location.get(), lineEnd + 1, length);

    UrlParts target;
    std::memset(&target, 'x', sizeof target);
    target.host[0] = '\0';
    const SplitResult result = resolveLocation(base, location.get(), length, target);
    const std::string value(location.get(), length);
    SplitResult expected = SPLIT_REFUSED;
    std::string expectedAddress;
    if (length > 0 && length <= maxLocationLength && value.find('\0') == std::string::npos &&
        modelResolution(base, value, expected, expectedAddress)) {
        require(result == expected, "the resolution and the model disagree on whether the value leads somewhere");
        char text[urlTextBufferSize];
        require(result != SPLIT_OK || (formatUrl(text, sizeof text, target) > 0 && expectedAddress == text),
                "the resolution and the model lead to different addresses");
    }
    if (result != SPLIT_OK) {
        require(target.host[0] == '\0', "a failed resolution changed the target");
        return 0;
    }
    require(target.scheme == SCHEME_HTTP || target.scheme == SCHEME_HTTPS, "the target's scheme is unknown");
    require(!(base.scheme == SCHEME_HTTPS && target.scheme == SCHEME_HTTP), "a resolution steps down from https");
    require(target.path[0] == '/', "the target's path does not begin with a slash");

    char text[urlTextBufferSize];
    require(formatUrl(text, sizeof text, target) > 0, "the target does not fit an address text");
    UrlParts again;
    require(splitUrl(text, again) == SPLIT_OK && sameParts(again, target), "the target's text splits differently");
    if (!holdsDotSegment(base.path)) {
        require(!holdsDotSegment(target.path), "the target's path keeps a dot segment");
        UrlParts itself;
        require(resolveLocation(base, text, std::strlen(text), itself) == SPLIT_OK && sameParts(itself, target),
                "the target's own address does not resolve to itself");
    }

    // A value that names no server stays on the base's.
    const bool namesServer = value.compare(0, 2, "//") == 0 || value.find(':') < value.find_first_of("/?#");
    if (!namesServer)
        require(target.scheme == base.scheme && target.port == base.port && std::strcmp(target.host, base.host) == 0,
                "a relative value left the base's server");
    return 0;
}
