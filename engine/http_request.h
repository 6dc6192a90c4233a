// http_request.h — the text a fetch sends: an address split into its scheme, host, port and
// path, the address written back as text, and the GET request made from the parts. No sockets,
// so the texts can be checked on their own.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t urlHostBufferSize = 256; // at most 254 characters and the zero
constexpr size_t urlPathBufferSize = 2048;
constexpr size_t requestBufferSize = 2048;
// "https://", the longest host, ":65535", the longest path and the zero.
constexpr size_t urlTextBufferSize = 8 + (urlHostBufferSize - 2) + 6 + (urlPathBufferSize - 1) + 1;

enum UrlScheme : int32_t { SCHEME_HTTP, SCHEME_HTTPS };

struct UrlParts {
    UrlScheme scheme;
    char host[urlHostBufferSize];
    uint16_t port;    // 80 or 443 unless the address names one
    bool portWritten; // the address names the port: the Host line names it too
    char path[urlPathBufferSize]; // from the first "/" on, query and fragment included
};

enum SplitResult : int32_t {
    SPLIT_OK,
    SPLIT_REFUSED,            // not an address this client can ask for, or beyond the work buffers
    SPLIT_UNSUPPORTED_SCHEME, // a scheme other than http, https and the feed: forms of both
};

// Schemes in any letter case: "http://" and "https://", "feed://" for http and "feed:" before
// an http or https address. The host ends at the first "/", "?" or "#"; a port after the host's
// last ":" is 1 to 65535 in at most five digits. Refused: no "//" after the scheme, an empty
// host, a user name or an IPv6 literal, an empty, non-numeric or out-of-range port, a part
// beyond its buffer, or a control character anywhere: a line break would end the request line
// or the Host line and begin a header of the address's choosing. Nothing after the host is
// a path of "/"; a query or fragment right after the host gets "/" before it.
SplitResult splitUrl(const char* url, UrlParts& parts);

// The parts as an address again: "http://host/path", with ":port" when the address named it.
// Its length, or -1 when it does not fit.
int formatUrl(char* text, size_t size, const UrlParts& parts);

// The GET request for the parts, with the extra header lines as they stand and the blank line
// that ends the headers. Its length without the terminating zero, or -1 when it does not fit.
int formatRequest(char (&request)[requestBufferSize], const UrlParts& parts, const char* extraHeaders);
