// Where a redirect leads: references resolved as RFC 3986 resolves them (its own examples,
// normal and abnormal, on an http base), the forms servers send, and the values that lead nowhere.
#include "engine/location_resolution.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Takes tables of location values through resolveLocation and compares each outcome with a written
// address. A test hands its rows and a base URL to expectResolutions, which splits the base once
// and resolves each row against it. A resolved address is compared as text after formatUrl, so
// splitting, resolving and formatting are checked together. Rows with a result other than SPLIT_OK
// hold nullptr as address, which is never read. The last test calls resolveLocation directly,
// because its values are built to a length or hold a zero byte.
struct Resolution {
    const char* location;
    SplitResult result;
    const char* address; // the resolved address as text
};

// An ASSERT leaves only this helper: a wrong result skips the remaining rows of its table, yet the
// calling test goes on to its next table. A wrong address is an EXPECT and lets the loop continue.
void expectResolutions(const char* baseUrl, const Resolution* cases, size_t count) {
    UrlParts base;
    ASSERT_EQ(splitUrl(baseUrl, base), SPLIT_OK);
    for (size_t i = 0; i < count; ++i) {
        const Resolution& c = cases[i];
        SCOPED_TRACE(std::string(baseUrl) + " + " + c.location);
        UrlParts target;
        std::memset(&target, 0, sizeof target);
        // A location that leads nowhere must not touch the caller's target; this marker would show
        // a host written before the failure was found.
        std::strcpy(target.host, "unchanged");
        ASSERT_EQ(resolveLocation(base, c.location, std::strlen(c.location), target), c.result);
        if (c.result != SPLIT_OK) {
            EXPECT_STREQ(target.host, "unchanged");
            continue;
        }
        char text[urlTextBufferSize];
        // The buffer starts uninitialised, so it is read only once formatUrl has returned a
        // positive result.
        ASSERT_GT(formatUrl(text, sizeof text, target), 0);
        EXPECT_STREQ(text, c.address);
    }
}

TEST(LocationResolution, ReferenceExamplesResolveAsTheStandardSays) {
    // The base path /b/c/d;p loses its last segment, so "../g" starts from /b/c/, climbs to /b/
    // and gives /b/g. Steps above the root are dropped: "../../../../g" gives /g. Dots after a ?
    // or # are left alone.
    const Resolution cases[] = {
        {"g", SPLIT_OK, "http://a/b/c/g"},
        {"./g", SPLIT_OK, "http://a/b/c/g"},
        {"g/", SPLIT_OK, "http://a/b/c/g/"},
        {"/g", SPLIT_OK, "http://a/g"},
        {"//g", SPLIT_OK, "http://g/"},
        {"?y", SPLIT_OK, "http://a/b/c/d;p?y"},
        {"g?y", SPLIT_OK, "http://a/b/c/g?y"},
        {"#s", SPLIT_OK, "http://a/b/c/d;p?q#s"},
        {"g#s", SPLIT_OK, "http://a/b/c/g#s"},
        {"g?y#s", SPLIT_OK, "http://a/b/c/g?y#s"},
        {";x", SPLIT_OK, "http://a/b/c/;x"},
        {"g;x?y#s", SPLIT_OK, "http://a/b/c/g;x?y#s"},
        {".", SPLIT_OK, "http://a/b/c/"},
        {"./", SPLIT_OK, "http://a/b/c/"},
        {"..", SPLIT_OK, "http://a/b/"},
        {"../", SPLIT_OK, "http://a/b/"},
        {"../g", SPLIT_OK, "http://a/b/g"},
        {"../..", SPLIT_OK, "http://a/"},
        {"../../", SPLIT_OK, "http://a/"},
        {"../../g", SPLIT_OK, "http://a/g"},
        {"../../../g", SPLIT_OK, "http://a/g"},
        {"../../../../g", SPLIT_OK, "http://a/g"},
        {"/./g", SPLIT_OK, "http://a/g"},
        {"/../g", SPLIT_OK, "http://a/g"},
        {"g.", SPLIT_OK, "http://a/b/c/g."},
        {".g", SPLIT_OK, "http://a/b/c/.g"},
        {"g..", SPLIT_OK, "http://a/b/c/g.."},
        {"..g", SPLIT_OK, "http://a/b/c/..g"},
        {"./../g", SPLIT_OK, "http://a/b/g"},
        {"./g/.", SPLIT_OK, "http://a/b/c/g/"},
        {"g/./h", SPLIT_OK, "http://a/b/c/g/h"},
        {"g/../h", SPLIT_OK, "http://a/b/c/h"},
        {"g;x=1/./y", SPLIT_OK, "http://a/b/c/g;x=1/y"},
        {"g;x=1/../y", SPLIT_OK, "http://a/b/c/y"},
        {"g?y/./x", SPLIT_OK, "http://a/b/c/g?y/./x"},
        {"g#s/../x", SPLIT_OK, "http://a/b/c/g#s/../x"},
        {"http://a/b/c/../g", SPLIT_OK, "http://a/b/g"},
    };
    expectResolutions("http://a/b/c/d;p?q", cases, sizeof cases / sizeof cases[0]);
}

TEST(LocationResolution, WhatServersSendLeadsWhereABrowserGoes) {
    // Path references keep port 8080, while "//other/x" names its own server and drops it. The
    // base's #frag is not inherited. A foreign scheme gives SPLIT_UNSUPPORTED_SCHEME; a web
    // location that is malformed gives SPLIT_REFUSED.
    const Resolution fromHttp[] = {
        {"feed.xml", SPLIT_OK, "http://h:8080/blog/r02/feed.xml"},
        {"../c/feed.xml", SPLIT_OK, "http://h:8080/blog/c/feed.xml"},
        {"/x", SPLIT_OK, "http://h:8080/x"},
        {"//other/x", SPLIT_OK, "http://other/x"},
        {"//other:81", SPLIT_OK, "http://other:81/"},
        {"?q", SPLIT_OK, "http://h:8080/blog/r02/feed?q"},
        {"HTTPS://B.example/new", SPLIT_OK, "https://B.example/new"},
        {"https://b.example:8443/a/./b/../c", SPLIT_OK, "https://b.example:8443/a/c"},
        {"feed:https://b.example/x", SPLIT_UNSUPPORTED_SCHEME, nullptr},
        {"new feed.xml", SPLIT_OK, "http://h:8080/blog/r02/new%20feed.xml"},
        // Leading nowhere this client goes.
        {"feed://b.example/x", SPLIT_UNSUPPORTED_SCHEME, nullptr},
        {"ftp://b.example/x", SPLIT_UNSUPPORTED_SCHEME, nullptr},
        {"javascript:alert(1)", SPLIT_UNSUPPORTED_SCHEME, nullptr},
        {"file:///etc/passwd", SPLIT_UNSUPPORTED_SCHEME, nullptr},
        {"http:feed.xml", SPLIT_REFUSED, nullptr},
        {"//", SPLIT_REFUSED, nullptr},
        {"//user@other/x", SPLIT_REFUSED, nullptr},
        {"http://other:99999/", SPLIT_REFUSED, nullptr},
        {"/x\r\nSet-Cookie: a=1", SPLIT_REFUSED, nullptr},
        {"", SPLIT_REFUSED, nullptr},
    };
    expectResolutions("http://h:8080/blog/r02/feed#frag", fromHttp, sizeof fromHttp / sizeof fromHttp[0]);
    // From an https base, plain http is refused even on the same host and however the scheme is
    // capitalised; another https port is accepted.
    const Resolution fromHttps[] = {
        {"//other/x", SPLIT_OK, "https://other/x"},
        {"/x", SPLIT_OK, "https://h/x"},
        {"https://other:8443/x", SPLIT_OK, "https://other:8443/x"},
        {"http://h/x", SPLIT_REFUSED, nullptr},
        {"HTTP://other/x", SPLIT_REFUSED, nullptr},
    };
    expectResolutions("https://h/feed", fromHttps, sizeof fromHttps / sizeof fromHttps[0]);
    // A blank that a configured address holds never reaches a request line; one in the host is
    // no path's and stays, to fail the name lookup.
    const Resolution fromBlanks[] = {
        {"g", SPLIT_OK, "http://h/a%20b/g"},
        {"?q", SPLIT_OK, "http://h/a%20b/feed?q"},
        {"#top", SPLIT_OK, "http://h/a%20b/feed#top"},
    };
    // The blank belongs to the base, so the inherited path must be escaped too: "#top" brings no
    // path and still yields /a%20b/feed.
    expectResolutions("http://h/a b/feed", fromBlanks, sizeof fromBlanks / sizeof fromBlanks[0]);
    const Resolution fromBlankHost[] = {{"/x", SPLIT_OK, "http://a b/x"}};
    expectResolutions("http://a b/feed", fromBlankHost, sizeof fromBlankHost / sizeof fromBlankHost[0]);
}

TEST(LocationResolution, ValuesBeyondTheBuffersLeadNowhere) {
    UrlParts base;
    ASSERT_EQ(splitUrl("http://h/dir/feed", base), SPLIT_OK);
    UrlParts target;
    // A slash and 2046 letters make 2047 characters, which fit. Without the slash they follow
    // /dir/, making 5 + 2046 = 2051, and the value is refused, not cut short.
    const std::string fits = "/" + std::string(2046, 'p');
    EXPECT_EQ(resolveLocation(base, fits.c_str(), fits.size(), target), SPLIT_OK);
    EXPECT_EQ(target.path, fits);
    // Relative to /dir/ the same path no longer fits.
    EXPECT_EQ(resolveLocation(base, fits.c_str() + 1, fits.size() - 1, target), SPLIT_REFUSED);
    const std::string tooLong(maxLocationLength + 1, 'p');
    EXPECT_EQ(resolveLocation(base, tooLong.c_str(), tooLong.size(), target), SPLIT_REFUSED);
    // Every blank becomes three bytes.
    const std::string blanks(700, ' ');
    // The 701 raw characters would fit as a path, but escaped they need 1 + 3 * 700 = 2101.
    EXPECT_EQ(resolveLocation(base, ("/" + blanks).c_str(), blanks.size() + 1, target), SPLIT_REFUSED);
    // A zero byte inside the value is no part of an address.
    EXPECT_EQ(resolveLocation(base, "/a\0b", 4, target), SPLIT_REFUSED);
}

} // namespace
