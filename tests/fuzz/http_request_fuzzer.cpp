// http_request_fuzzer.cpp — the URL split and the request made from it. A URL that is split
// gives parts that are exactly the URL's, and a request of exactly three lines before the blank
// line: the GET of the path, the Host line of the host and the extra headers; nothing of the URL
// may end a line early. A URL that is refused has a reason to be.
#include "engine/feed_request.h"
#include "engine/http_request.h"
#include "fuzz_require.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

bool holdsControlCharacter(const std::string& text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The URL is a zero-terminated text, read from an exact-size copy.
    const std::string url(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    std::unique_ptr<char[]> copy(new char[url.size() + 1]);
    std::memcpy(copy.get(), url.c_str(), url.size() + 1);

    const size_t slashes = url.find("//");
    const size_t hostStart = slashes == std::string::npos ? slashes : slashes + 2;
    const size_t pathStart = slashes == std::string::npos ? slashes : url.find('/', hostStart);
    const std::string host = slashes == std::string::npos ? "" : url.substr(hostStart, pathStart - hostStart);
    const std::string path = pathStart == std::string::npos ? "/" : url.substr(pathStart);

    UrlParts parts;
    std::memset(&parts, 'x', sizeof parts);
    const bool split = splitUrl(copy.get(), parts);
    const bool refusable = slashes == std::string::npos || host.empty() || host.size() > 254 || path.size() > 2047 ||
                           holdsControlCharacter(host) || holdsControlCharacter(path);
    require(split != refusable, split ? "a URL with no proper host or path is split" : "a proper URL is refused");
    if (!split)
        return 0;
    require(host == parts.host, "the host part is not the URL's");
    require(path == parts.path, "the path part is not the URL's");
    std::string scheme = url.substr(0, slashes);
    for (char& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    require(parts.secure == (scheme == "https:"), "an https address is not known as one, or another is taken for one");

    char request[requestBufferSize];
    const int length = formatRequest(request, parts, feedRequestHeaders);
    const std::string expected = "GET " + path + " HTTP/1.0\r\nHost: " + host + "\r\n" + feedRequestHeaders + "\r\n";
    if (expected.size() >= requestBufferSize) {
        require(length == -1, "a request beyond its buffer is not refused");
        return 0;
    }
    require(length == static_cast<int>(expected.size()) && expected == request, "the request is not the expected text");
    // Read back as a server reads it: lines end at CR LF, or at a lone LF.
    const std::string text(request, static_cast<size_t>(length));
    const size_t firstLineEnd = text.find_first_of("\r\n");
    require(text.substr(0, firstLineEnd) == "GET " + path + " HTTP/1.0", "the request line ends early");
    const size_t secondLineEnd = text.find_first_of("\r\n", firstLineEnd + 2);
    require(text.substr(firstLineEnd + 2, secondLineEnd - firstLineEnd - 2) == "Host: " + host,
            "the Host line ends early");
    return 0;
}
