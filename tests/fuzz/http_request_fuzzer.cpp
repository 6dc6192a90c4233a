// http_request_fuzzer.cpp — the address split and the request made from it, against a plain
// model of which addresses are read: a scheme of http, https or a feed: form of them, a host
// up to the first "/", "?" or "#", a port of one to five digits from 1 to 65535. An address that
// is split gives exactly the model's parts and a request of exactly three lines before the blank
// line; nothing of the address may end a line early. One that is refused has a reason to be.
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

std::string lower(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return out;
}

bool startsWith(const std::string& text, const char* prefix) {
    return lower(text).compare(0, std::strlen(prefix), prefix) == 0;
}

struct Model {
    SplitResult result = SPLIT_REFUSED;
    UrlScheme scheme = SCHEME_HTTP;
    std::string host;
    unsigned port = 0;
    bool portWritten = false;
    std::string path;
};

bool hasOtherScheme(const std::string& url) {
    size_t i = 0;
    while (i < url.size() && (std::isalpha(static_cast<unsigned char>(url[i])) ||
                              (i > 0 && (std::isdigit(static_cast<unsigned char>(url[i])) || url[i] == '+' ||
                                         url[i] == '-' || url[i] == '.'))))
        ++i;
    if (i == 0 || i >= url.size() || url[i] != ':')
        return false;
    const std::string scheme = lower(url.substr(0, i));
    return scheme != "http" && scheme != "https";
}

Model model(const std::string& url) {
    Model m;
    std::string rest;
    if (startsWith(url, "http://")) {
        rest = url.substr(7);
    } else if (startsWith(url, "https://")) {
        m.scheme = SCHEME_HTTPS;
        rest = url.substr(8);
    } else if (startsWith(url, "feed://")) {
        rest = url.substr(7);
    } else if (startsWith(url, "feed:http://")) {
        rest = url.substr(12);
    } else if (startsWith(url, "feed:https://")) {
        m.scheme = SCHEME_HTTPS;
        rest = url.substr(13);
    } else {
        m.result = startsWith(url, "feed:") || hasOtherScheme(url) ? SPLIT_UNSUPPORTED_SCHEME : SPLIT_REFUSED;
        return m;
    }
    const size_t authorityEnd = rest.find_first_of("/?#");
    const std::string authority = rest.substr(0, authorityEnd);
    std::string path = authorityEnd == std::string::npos ? "" : rest.substr(authorityEnd);
    if (path.empty() || path[0] != '/')
        path = "/" + path;
    if (holdsControlCharacter(authority) || authority.find('@') != std::string::npos ||
        (!authority.empty() && authority[0] == '[') || holdsControlCharacter(path) || path.size() > 2047)
        return m;
    const size_t colon = authority.find(':');
    m.host = authority.substr(0, colon);
    m.port = m.scheme == SCHEME_HTTPS ? 443 : 80;
    if (colon != std::string::npos) {
        const std::string digits = authority.substr(colon + 1);
        if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
            return m;
        m.port = static_cast<unsigned>(std::stoul(digits));
        if (m.port == 0 || m.port > 65535)
            return m;
        m.portWritten = true;
    }
    if (m.host.empty() || m.host.size() > 254)
        return m;
    m.path = path;
    m.result = SPLIT_OK;
    return m;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The URL is a zero-terminated text, read from an exact-size copy.
    const std::string url(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    std::unique_ptr<char[]> copy(new char[url.size() + 1]);
    std::memcpy(copy.get(), url.c_str(), url.size() + 1);

    const Model expected = model(url);
    UrlParts parts;
    std::memset(&parts, 'x', sizeof parts);
    const SplitResult result = splitUrl(copy.get(), parts);
    require(result == expected.result, "the split and the model disagree on whether the address is read");
    if (result != SPLIT_OK)
        return 0;
    require(parts.scheme == expected.scheme, "the scheme is not the address's");
    require(expected.host == parts.host, "the host is not the address's");
    require(parts.port == expected.port && parts.portWritten == expected.portWritten, "the port is not the address's");
    require(expected.path == parts.path, "the path is not the address's");

    // The address as text splits into the same parts.
    char text[urlTextBufferSize];
    require(formatUrl(text, sizeof text, parts) > 0, "the parts do not fit the address text");
    UrlParts again;
    require(splitUrl(text, again) == SPLIT_OK && again.scheme == parts.scheme && again.port == parts.port &&
                std::strcmp(again.host, parts.host) == 0 && std::strcmp(again.path, parts.path) == 0,
            "the address text does not split into the same parts");

    const std::string hostLine = expected.host + (expected.portWritten ? ":" + std::to_string(expected.port) : "");
    char request[requestBufferSize];
    const int length = formatRequest(request, parts, feedRequestHeaders);
    const std::string wanted = "GET " + expected.path + " HTTP/1.0\r\nHost: " + hostLine + "\r\n" + feedRequestHeaders + "\r\n";
    if (wanted.size() >= requestBufferSize) {
        require(length == -1, "a request beyond its buffer is not refused");
        return 0;
    }
    require(length == static_cast<int>(wanted.size()) && wanted == request, "the request is not the expected text");
    // Read back as a server reads it: lines end at CR LF, or at a lone LF.
    const std::string sent(request, static_cast<size_t>(length));
    const size_t firstLineEnd = sent.find_first_of("\r\n");
    require(sent.substr(0, firstLineEnd) == "GET " + expected.path + " HTTP/1.0", "the request line ends early");
    const size_t secondLineEnd = sent.find_first_of("\r\n", firstLineEnd + 2);
    require(sent.substr(firstLineEnd + 2, secondLineEnd - firstLineEnd - 2) == "Host: " + hostLine,
            "the Host line ends early");
    return 0;
}
