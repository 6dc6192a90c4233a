// browser_link_test.cpp — the links handed to the browser: web addresses only, every byte that
// could split or end the quoted argument percent-encoded, and bounded whatever the feed gives.
#include "view/browser_link.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Calls browserLink with a link and a BrowserLink to fill, and checks both the returned bool and
// out.text. The first test runs a table of whole links, the second tries each byte value from 1 to
// 255 in the path, and the third measures the length limit on the encoded form. In all of them an
// accepted link gives the complete encoded text, and a refused one from the tables gives an empty
// string.
struct LinkCase {
    const char* link;
    const char* opened; // nullptr: not opened
};

// The scheme may be in either case but must start at the first byte, so a leading blank or quote
// is enough to refuse. A percent sign is kept even when incomplete, as in "%2", so that a link
// already encoded is not encoded twice. Other bytes become % and two uppercase hex digits: CR LF
// turns into %0D%0A.
const LinkCase linkCases[] = {
    {"http://example.org/a?b=1&c=2#top", "http://example.org/a?b=1&c=2#top"},
    {"HTTPS://user:pw@[::1]:8080/-._~!$&'()*+,;=", "HTTPS://user:pw@[::1]:8080/-._~!$&'()*+,;="},
    {"http://example.org/already%20encoded%2", "http://example.org/already%20encoded%2"},
    {"http://example.org/\" --gpu-launcher=\"calc.exe\" \"x",
     "http://example.org/%22%20--gpu-launcher=%22calc.exe%22%20%22x"},
    {"http://example.org/a b\tc\r\nd", "http://example.org/a%20b%09c%0D%0Ad"},
    {"http://example.org/\x01\x1f\x7f", "http://example.org/%01%1F%7F"},
    {"http://example.org/caf\xc3\xa9?\xff\x80", "http://example.org/caf%C3%A9?%FF%80"},
    {"http://example.org/<>\\^`{|}", "http://example.org/%3C%3E%5C%5E%60%7B%7C%7D"},
    {"http://example.org/a\\\" b", "http://example.org/a%5C%22%20b"},
    {"C:\\Windows\\System32\\calc.exe", nullptr},
    {"file:///C:/Windows/notepad.exe", nullptr},
    {"javascript:alert(1)", nullptr},
    {" http://example.org/", nullptr},
    {"\"http://example.org/", nullptr},
    {"http:/example.org", nullptr},
    {"", nullptr},
};

TEST(BrowserLink, WebAddressesAreOpenedWithTheUnsafeBytesEncoded) {
    for (const LinkCase& c : linkCases) {
        SCOPED_TRACE(std::string("\"") + c.link + "\"");
        BrowserLink out;
        // Filling the buffer first makes sure that the empty text of a refused link was written by
        // the call and is not there by chance.
        std::memset(out.text, 'x', sizeof out.text);
        const bool opened = browserLink(c.link, out);
        EXPECT_EQ(opened, c.opened != nullptr);
        EXPECT_STREQ(out.text, c.opened ? c.opened : "");
    }
    BrowserLink out;
    EXPECT_FALSE(browserLink(nullptr, out));
}

// Every byte is either one that an address may hold as it is, or written as %XX.
TEST(BrowserLink, EachByteIsKeptOnlyWhenAnAddressAllowsIt) {
    const std::string allowed = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                                "-._~"            // unreserved
                                ":/?#[]@"         // gen-delims
                                "!$&'()*+,;="     // sub-delims
                                "%";
    // Zero is left out because it ends the C string and can never be part of a link.
    for (int byte = 1; byte < 256; ++byte) {
        SCOPED_TRACE("byte " + std::to_string(byte));
        const std::string link = std::string("http://h/") + static_cast<char>(byte);
        // Room for the percent sign, two digits and the terminator.
        char encoded[4];
        std::snprintf(encoded, sizeof encoded, "%%%02X", byte);
        const std::string expected =
            "http://h/" + (allowed.find(static_cast<char>(byte)) != std::string::npos ? link.substr(9) : encoded);
        BrowserLink out;
        ASSERT_TRUE(browserLink(link.c_str(), out));
        EXPECT_EQ(out.text, expected);
    }
}

TEST(BrowserLink, LinksLongerThanTheBoundAreRefusedWhole) {
    const std::string prefix = "http://example.org/";
    struct Case {
        std::string link;
        bool opened;
    };
    // BROWSER_LINK_MAX counts the encoded bytes without the terminator. A quote becomes %22, so
    // MAX - 3 bytes and a quote fit exactly, while MAX - 2 and a quote come to MAX + 1. The row of
    // MAX / 3 quotes is short as given, but grows to at least MAX - 2 bytes, and the 19 of the
    // prefix take it over.
    const Case cases[] = {
        {prefix + std::string(BROWSER_LINK_MAX - prefix.size(), 'a'), true},
        {prefix + std::string(BROWSER_LINK_MAX - prefix.size() + 1, 'a'), false},
        // The encoded form counts: a quote at the end takes three bytes.
        {prefix + std::string(BROWSER_LINK_MAX - prefix.size() - 3, 'a') + "\"", true},
        {prefix + std::string(BROWSER_LINK_MAX - prefix.size() - 2, 'a') + "\"", false},
        {prefix + std::string(BROWSER_LINK_MAX / 3, '"'), false},
        {prefix + std::string(4 * 1024 * 1024, 'a'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("length " + std::to_string(c.link.size()));
        BrowserLink out;
        EXPECT_EQ(browserLink(c.link.c_str(), out), c.opened);
        // strnlen stops at the end of the buffer, so a missing terminator shows up as a failed
        // check below and not as a read past the end.
        const size_t length = strnlen(out.text, sizeof out.text);
        ASSERT_LT(length, sizeof out.text);
        // A link that is too long must leave nothing behind, since a shortened one could lead to a
        // different page.
        if (c.opened)
            EXPECT_EQ(length, BROWSER_LINK_MAX);
        else
            EXPECT_EQ(length, 0u);
    }
}

} // namespace
