// Relative links made absolute: the reference resolution examples of RFC 3986 and the corners
// that hostile hrefs reach, against a web address and against others.
#include "engine/relative_link.h"

#include <gtest/gtest.h>

namespace {

// Compares the text resolveLink returns for a base and a reference, and checks which bases
// isWebAddress accepts. With an accepted base the reference is resolved; with the rejected ones it
// comes back as it was given.
TEST(RelativeLink, ResolvesAgainstAWebAddress) {
    // The base's #f is never carried over, so an empty reference gives the base without it. In
    // "g/../..//x" the dots climb from /b/c/g to /b/, and the empty segment between the two
    // slashes survives as /b//x.
    const char* base = "http://a.example/b/c/d;p?q#f";
    const struct {
        const char* reference;
        const char* resolved;
    } cases[] = {
        {"g", "http://a.example/b/c/g"},
        {"./g", "http://a.example/b/c/g"},
        {"g/", "http://a.example/b/c/g/"},
        {"/g", "http://a.example/g"},
        {"//g.example/x", "http://g.example/x"},
        {"?y", "http://a.example/b/c/d;p?y"},
        {"g?y#s", "http://a.example/b/c/g?y#s"},
        {"#s", "http://a.example/b/c/d;p?q#s"},
        {"", "http://a.example/b/c/d;p?q"},
        {".", "http://a.example/b/c/"},
        {"..", "http://a.example/b/"},
        {"../g", "http://a.example/b/g"},
        {"../../../../g", "http://a.example/g"},
        {"/./g/../h", "http://a.example/h"},
        {"g/../..//x", "http://a.example/b//x"},
        {"g?../x", "http://a.example/b/c/g?../x"},
        // A scheme of its own keeps the reference byte for byte, dots included.
        {"https://other.example/./x/../y", "https://other.example/./x/../y"},
        {"mailto:someone@example.org", "mailto:someone@example.org"},
        {"javascript:alert(1)", "javascript:alert(1)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolveLink(base, c.reference), c.resolved) << c.reference;
    // A base without a path gets the slash a relative path needs, but a lone fragment is appended
    // without adding one.
    EXPECT_EQ(resolveLink("https://h.example", "x/y"), "https://h.example/x/y");
    EXPECT_EQ(resolveLink("http://h.example?q", "#f"), "http://h.example?q#f");
}

TEST(RelativeLink, KeepsTheReferenceWithoutAWebBase) {
    for (const char* base : {"", "/feeds/", "file:///c:/feed.xml", "ftp://h.example/", "http:/h", "http:///x",
                             "urn:isbn:1", "htp://h.example/"}) {
        // One slash, a missing host or a misspelt scheme is enough to disqualify a base.
        EXPECT_FALSE(isWebAddress(base)) << base;
        EXPECT_EQ(resolveLink(base, "../g"), "../g") << base;
    }
    for (const char* base : {"http://h", "HTTP://H.example/", "https://h.example:443/x", "hTTps://[::1]/"})
        EXPECT_TRUE(isWebAddress(base)) << base;
    const std::string longest = "http://h.example/" + std::string(maxBaseLength - 17, 'a');
    EXPECT_EQ(resolveLink(longest, "/g"), "http://h.example/g");
    EXPECT_EQ(resolveLink(longest + "a", "/g"), "/g");
}

} // namespace
