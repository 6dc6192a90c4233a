// location_resolution_fuzzer.cpp — a Location value resolved against an address. The input's
// first line is the base address, the rest the value. Whatever it is, a resolution that succeeds
// gives an http or https address (never https down to http) that is its own text split again and
// keeps the base's server for a value that names none; from a base without dot segments (a
// value of only a query or fragment keeps the base's path as it is) it has none left in its path
// and resolves to itself. A failed one leaves the target alone.
#include "engine/location_resolution.h"
#include "fuzz_require.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

bool sameParts(const UrlParts& a, const UrlParts& b) {
    return a.scheme == b.scheme && a.port == b.port && a.portWritten == b.portWritten &&
           std::strcmp(a.host, b.host) == 0 && std::strcmp(a.path, b.path) == 0;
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
    const std::string value(location.get(), length);
    const bool namesServer = value.compare(0, 2, "//") == 0 || value.find(':') < value.find_first_of("/?#");
    if (!namesServer)
        require(target.scheme == base.scheme && target.port == base.port && std::strcmp(target.host, base.host) == 0,
                "a relative value left the base's server");
    return 0;
}
