// http_request.h — the text a fetch sends: the URL split into its host and path parts, and the
// GET request made from them. No sockets, so the text can be checked on its own.
#pragma once

#include <cstddef>

constexpr size_t urlHostBufferSize = 256; // at most 254 characters and the zero
constexpr size_t urlPathBufferSize = 2048;
constexpr size_t requestBufferSize = 2048;

struct UrlParts {
    char host[urlHostBufferSize];
    char path[urlPathBufferSize];
    bool secure; // the address is https: TLS on port 443
};

// Host is what lies between the first "//" and the next "/"; path is the rest, query included,
// or "/" when nothing follows the host; secure when "https:" in any case is all before the "//". False when the URL has no "//", an empty host, a part
// beyond its buffer, or a control character in a part: a line break there would end the
// request line or the Host line and begin a header of the URL's choosing.
bool splitUrl(const char* url, UrlParts& parts);

// The GET request for the parts, with the extra header lines as they stand and the blank line
// that ends the headers. Its length without the terminating zero, or -1 when it does not fit.
int formatRequest(char (&request)[requestBufferSize], const UrlParts& parts, const char* extraHeaders);
