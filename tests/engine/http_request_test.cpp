// The address split and the texts made from it: which addresses are read and as what, which are
// refused, and the request and address texts of the parts.
#include "engine/http_request.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks how splitUrl divides an address into scheme, host, port and path, and how formatRequest
// and formatUrl put those parts back into text. The first test runs a table of addresses through
// the split and compares the parts only for the accepted ones. The second finds the exact lengths
// at which host and path stop fitting. The third sends split parts through both formatters, then
// splits the address text again to show that nothing was lost on the way.
struct Split {
    const char* url;
    SplitResult result;
    // The defaults from here down let a refused row give just its address and result; the loop
    // leaves such a row before these fields are compared.
    UrlScheme scheme = SCHEME_HTTP;
    const char* host = nullptr;
    int port = 0;
    bool portWritten = false;
    const char* path = nullptr;
};

TEST(AddressSplit, SchemesPortsAndPathsAreReadAsTheAddressMeansThem) {
    const Split cases[] = {
        {"http://example.org/feed.xml", SPLIT_OK, SCHEME_HTTP, "example.org", 80, false, "/feed.xml"},
        {"HTTP://Example.org", SPLIT_OK, SCHEME_HTTP, "Example.org", 80, false, "/"},
        {"https://example.org/a?b=1", SPLIT_OK, SCHEME_HTTPS, "example.org", 443, false, "/a?b=1"},
        {"http://example.org:8080/feed", SPLIT_OK, SCHEME_HTTP, "example.org", 8080, true, "/feed"},
        {"https://example.org:8443/", SPLIT_OK, SCHEME_HTTPS, "example.org", 8443, true, "/"},
        {"http://example.org:80/", SPLIT_OK, SCHEME_HTTP, "example.org", 80, true, "/"},
        {"http://h:1/", SPLIT_OK, SCHEME_HTTP, "h", 1, true, "/"},
        {"http://h:65535/", SPLIT_OK, SCHEME_HTTP, "h", 65535, true, "/"},
        {"http://h:00080/", SPLIT_OK, SCHEME_HTTP, "h", 80, true, "/"},
        {"feed://example.org/rss", SPLIT_OK, SCHEME_HTTP, "example.org", 80, false, "/rss"},
        {"feed:https://example.org/rss", SPLIT_OK, SCHEME_HTTPS, "example.org", 443, false, "/rss"},
        {"FEED:HTTP://example.org:81/rss", SPLIT_OK, SCHEME_HTTP, "example.org", 81, true, "/rss"},
        // The host ends where the path, the query or the fragment begins.
        {"http://example.org?x=1", SPLIT_OK, SCHEME_HTTP, "example.org", 80, false, "/?x=1"},
        {"http://example.org:81#top", SPLIT_OK, SCHEME_HTTP, "example.org", 81, true, "/#top"},
        {"http://example.org//double", SPLIT_OK, SCHEME_HTTP, "example.org", 80, false, "//double"},
        // Not addresses this client can ask for.
        {"http://h:/feed", SPLIT_REFUSED},
        {"http://h:0/feed", SPLIT_REFUSED},
        {"http://h:65536/feed", SPLIT_REFUSED},
        {"http://h:123456/feed", SPLIT_REFUSED},
        {"http://h:8o/feed", SPLIT_REFUSED},
        {"http://h:-1/feed", SPLIT_REFUSED},
        {"http://h: 80/feed", SPLIT_REFUSED},
        {"http://h:80:81/feed", SPLIT_REFUSED},
        {"http://user@h/feed", SPLIT_REFUSED},
        {"http://[::1]/feed", SPLIT_REFUSED},
        {"http://:80/feed", SPLIT_REFUSED},
        {"http:///feed", SPLIT_REFUSED},
        {"http://", SPLIT_REFUSED},
        {"http:/h/feed", SPLIT_REFUSED},
        {"http:h/feed", SPLIT_REFUSED},
        {"h/feed", SPLIT_REFUSED},
        {"//h/feed", SPLIT_REFUSED},
        {"127.0.0.1/feed", SPLIT_REFUSED},
        {"", SPLIT_REFUSED},
        {"http://h/feed\r\nX: 1", SPLIT_REFUSED},
        {"http://h\n/feed", SPLIT_REFUSED},
        {"http://h/a\tb", SPLIT_REFUSED},
        {"http://h/a\x7f", SPLIT_REFUSED},
        // Other schemes are not fetched at all.
        {"ftp://h/feed", SPLIT_UNSUPPORTED_SCHEME},
        {"file:///c:/feed.xml", SPLIT_UNSUPPORTED_SCHEME},
        {"javascript:alert(1)", SPLIT_UNSUPPORTED_SCHEME},
        {"httpx://h/feed", SPLIT_UNSUPPORTED_SCHEME},
        {"feed:ftp://h/feed", SPLIT_UNSUPPORTED_SCHEME},
        {"feed:h/feed", SPLIT_UNSUPPORTED_SCHEME},
        {"feed:feed://h/feed", SPLIT_UNSUPPORTED_SCHEME},
    };
    for (const Split& c : cases) {
        SCOPED_TRACE(c.url);
        UrlParts parts;
        // An assertion, because the comparisons below would mean little for parts that were not
        // split as expected; a mismatch ends the whole test here, not just this row.
        ASSERT_EQ(splitUrl(c.url, parts), c.result);
        if (c.result != SPLIT_OK)
            continue;
        EXPECT_EQ(parts.scheme, c.scheme);
        EXPECT_STREQ(parts.host, c.host);
        EXPECT_EQ(parts.port, c.port);
        EXPECT_EQ(parts.portWritten, c.portWritten);
        EXPECT_STREQ(parts.path, c.path);
    }
}

// Each limit is tried from both sides: the longest text that fits is accepted and one more
// character is refused, so a part is never silently cut short.
TEST(AddressSplit, PartsAreBoundedByTheirBuffers) {
    UrlParts parts;
    // 254 characters is the longest host accepted. The ":8080" after it does not count towards
    // that length.
    const std::string longestHost(254, 'h');
    EXPECT_EQ(splitUrl(("http://" + longestHost + ":8080/").c_str(), parts), SPLIT_OK);
    EXPECT_EQ(parts.host, longestHost);
    // The extra "h" makes the host 255 characters long.
    EXPECT_EQ(splitUrl(("http://" + longestHost + "h/").c_str(), parts), SPLIT_REFUSED);
    // The leading slash and 2046 letters make 2047 characters, the longest path accepted.
    const std::string longestPath = "/" + std::string(2046, 'p');
    EXPECT_EQ(splitUrl(("http://h" + longestPath).c_str(), parts), SPLIT_OK);
    EXPECT_EQ(parts.path, longestPath);
    EXPECT_EQ(splitUrl(("http://h" + longestPath + "p").c_str(), parts), SPLIT_REFUSED);
    // The "/" put before a query counts too.
    EXPECT_EQ(splitUrl(("http://h?" + std::string(2045, 'q')).c_str(), parts), SPLIT_OK);
    // "/?" and 2046 letters make 2048 characters, one too many; with 2045 letters the path is
    // exactly 2047.
    EXPECT_EQ(splitUrl(("http://h?" + std::string(2046, 'q')).c_str(), parts), SPLIT_REFUSED);
}

TEST(AddressSplit, TheHostLineAndTheAddressTextNameAWrittenPortOnly) {
    const struct {
        const char* url;
        const char* request;
        const char* text;
    } cases[] = {
        {"http://h/feed", "GET /feed HTTP/1.0\r\nHost: h\r\nX: 1\r\n\r\n", "http://h/feed"},
        {"http://h:8080/feed?a", "GET /feed?a HTTP/1.0\r\nHost: h:8080\r\nX: 1\r\n\r\n", "http://h:8080/feed?a"},
        {"http://h:80/", "GET / HTTP/1.0\r\nHost: h:80\r\nX: 1\r\n\r\n", "http://h:80/"},
        {"feed:https://h:08443", "GET / HTTP/1.0\r\nHost: h:8443\r\nX: 1\r\n\r\n", "https://h:8443/"},
        {"feed://h/x", "GET /x HTTP/1.0\r\nHost: h\r\nX: 1\r\n\r\n", "http://h/x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        UrlParts parts;
        ASSERT_EQ(splitUrl(c.url, parts), SPLIT_OK);
        char request[requestBufferSize];
        // The extra header text brings its own line end; formatRequest adds the blank line that
        // closes the request. A result above zero means the text was made.
        ASSERT_GT(formatRequest(request, parts, "X: 1\r\n"), 0);
        EXPECT_STREQ(request, c.request);
        char text[urlTextBufferSize];
        ASSERT_GT(formatUrl(text, sizeof text, parts), 0);
        EXPECT_STREQ(text, c.text);
        // The text is an address that splits into the same parts.
        UrlParts again;
        ASSERT_EQ(splitUrl(text, again), SPLIT_OK);
        EXPECT_EQ(again.port, parts.port);
        EXPECT_STREQ(again.path, parts.path);
    }
}

} // namespace
