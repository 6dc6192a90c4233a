// browser_link_test.cpp — the links handed to the browser: web addresses only, naming the host
// and path a browser reads in the stored link, in the UTF-8 form of the document's characters,
// every byte that could split or end the quoted argument percent-encoded, and bounded whatever
// the feed gives.
#include "view/browser_link.h"

#include "tests/support/address_host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t utf8 = 65001;

struct LinkCase {
    const char* link;
    uint32_t codePage;
    const char* opened; // nullptr: not opened
    const char* host;   // as a browser reads it in the link
};

const LinkCase linkCases[] = {
    {"http://example.org/a?b=1&c=2#top", utf8, "http://example.org/a?b=1&c=2#top", "example.org"},
    {"HTTPS://user:pw@[::1]:8080/-._~!$&'()*+,;=", utf8, "HTTPS://user:pw@[::1]:8080/-._~!$&'()*+,;=",
     "[::1]:8080"},
    {"http://example.org/already%20encoded%2", utf8, "http://example.org/already%20encoded%2", "example.org"},
    {"http://example.org%2F@evil.example/", utf8, "http://example.org%2F@evil.example/", "evil.example"},
    {"http://example.org/\" --gpu-launcher=\"calc.exe\" \"x", utf8,
     "http://example.org/%22%20--gpu-launcher=%22calc.exe%22%20%22x", "example.org"},
    {"http://example.org/\x01\x1f\x7f/", utf8, "http://example.org/%01%1F%7F/", "example.org"},
    {"http://example.org/<>^`{|}", utf8, "http://example.org/%3C%3E%5E%60%7B%7C%7D", "example.org"},
    // User information ends at the last '@'.
    {"http://a@b.example/", utf8, "http://a@b.example/", "b.example"},
    {"http://a@b.example@c.example/", utf8, "http://a@b.example@c.example/", "c.example"},
    // A '\' in the authority or path is a '/' to a browser: the host ends there.
    {"http://example.org\\@evil.example/", utf8, "http://example.org/@evil.example/", "example.org"},
    {"http://user\\@evil.example/", utf8, "http://user/@evil.example/", "user"},
    {"http:\\\\example.org\\a\\b?c\\d#e\\f", utf8, "http://example.org/a/b?c%5Cd#e%5Cf", "example.org"},
    {"http://example.org/a\\\" b", utf8, "http://example.org/a/%22%20b", "example.org"},
    {"http://example.org#x\\@evil.example/", utf8, "http://example.org#x%5C@evil.example/", "example.org"},
    // Tabs and line breaks are dropped wherever they are, controls and blanks around the link.
    {"http://exa\tmple.org/a b\tc\r\nd", utf8, "http://example.org/a%20bcd", "example.org"},
    {"ht\ntp://example.org\r/", utf8, "http://example.org/", "example.org"},
    {" \t\x01http://example.org/ \x1f\n ", utf8, "http://example.org/", "example.org"},
    // The UTF-8 form of every character, whatever the document's encoding; bytes of a UTF-8
    // link that are no UTF-8 are encoded one by one.
    {"http://example.org/caf\xc3\xa9?\xff\x80", utf8, "http://example.org/caf%C3%A9?%FF%80", "example.org"},
    {"http://example.org/\xe4\xb8\xad\xe2\x82\xac", utf8, "http://example.org/%E4%B8%AD%E2%82%AC", "example.org"},
    {"http://caf\xc3\xa9.example/", utf8, "http://caf%C3%A9.example/", "caf%C3%A9.example"},
    {"http://caf\xe9.example/caf\xe9?\x80", 1252, "http://caf%C3%A9.example/caf%C3%A9?%E2%82%AC",
     "caf%C3%A9.example"},
    {"http://example.org/caf\xe9", 0, "http://example.org/caf%C3%A9", "example.org"},
    {"http://example.org/\xf0\xd2\xc9", 20866, "http://example.org/%D0%9F%D1%80%D0%B8", "example.org"},
    // In Shift_JIS 0x5C is the second byte of a character, not a '\'.
    {"http://example.org/\x95\x5c?q=\x95\x5c", 932, "http://example.org/%E8%A1%A8?q=%E8%A1%A8", "example.org"},
    {"http://example.org/caf\xe9", 12345, "http://example.org/caf%C3%A9", "example.org"},
    {"C:\\Windows\\System32\\calc.exe", utf8, nullptr, nullptr},
    {"\\\\server\\share\\run.exe", utf8, nullptr, nullptr},
    {"file:///C:/Windows/notepad.exe", utf8, nullptr, nullptr},
    {"javascript:alert(1)", utf8, nullptr, nullptr},
    {"\"http://example.org/", utf8, nullptr, nullptr},
    {"http:/example.org", utf8, nullptr, nullptr},
    {" \t\r\n ", utf8, nullptr, nullptr},
    {"", utf8, nullptr, nullptr},
};

TEST(BrowserLink, TheBrowserGetsTheHostAndPathThatTheLinkNames) {
    for (const LinkCase& c : linkCases) {
        SCOPED_TRACE(std::string("\"") + c.link + "\" in code page " + std::to_string(c.codePage));
        BrowserLink out;
        std::memset(out.text, 'x', sizeof out.text);
        const bool opened = browserLink(c.link, c.codePage, out);
        EXPECT_EQ(opened, c.opened != nullptr);
        EXPECT_STREQ(out.text, c.opened ? c.opened : "");
        if (opened && c.opened) {
            EXPECT_EQ(hostOf(out.text), c.host);
        }
    }
    BrowserLink out;
    EXPECT_FALSE(browserLink(nullptr, utf8, out));
}

// Every byte is one that an address may hold as it is, or written as %XX, or one that a browser
// reads otherwise: dropped (tab, line breaks) or a '/' ('\' in the path).
TEST(BrowserLink, EachByteIsKeptOnlyWhenAnAddressAllowsIt) {
    const std::string allowed = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                                "-._~"            // unreserved
                                ":/?#[]@!$&'()*+,;=" // delimiters
                                "%";
    for (int byte = 1; byte < 256; ++byte) {
        SCOPED_TRACE("byte " + std::to_string(byte));
        const char c = static_cast<char>(byte);
        char encoded[4];
        std::snprintf(encoded, sizeof encoded, "%%%02X", byte);
        std::string inPath = allowed.find(c) != std::string::npos ? std::string(1, c) : encoded;
        if (c == '\t' || c == '\n' || c == '\r')
            inPath = "";
        std::string inQuery = inPath;
        if (c == '\\')
            inPath = "/";
        for (const auto& [prefix, expected] : {std::pair<std::string, std::string>{"http://h/", inPath},
                                               {"http://h/?", inQuery}}) {
            BrowserLink out;
            ASSERT_TRUE(browserLink((prefix + c + "x").c_str(), utf8, out));
            EXPECT_EQ(out.text, prefix + expected + "x");
        }
    }
}

TEST(BrowserLink, LinksLongerThanTheBoundAreRefusedWhole) {
    const std::string prefix = "http://example.org/";
    const size_t room = BROWSER_LINK_MAX - prefix.size();
    struct Case {
        std::string link;
        uint32_t codePage;
        size_t length; // of the link opened; 0: refused
    };
    const Case cases[] = {
        {prefix + std::string(room, 'a'), utf8, BROWSER_LINK_MAX},
        {prefix + std::string(room + 1, 'a'), utf8, 0},
        // The encoded form counts: a quote takes three bytes, an e-acute from code page 1252 six.
        {prefix + std::string(room - 3, 'a') + "\"", utf8, BROWSER_LINK_MAX},
        {prefix + std::string(room - 2, 'a') + "\"", utf8, 0},
        {prefix + std::string(BROWSER_LINK_MAX / 3, '"'), utf8, 0},
        {prefix + std::string(room % 6, 'a') + std::string(room / 6, '\xe9'), 1252, BROWSER_LINK_MAX},
        {prefix + std::string(room % 6 + 1, 'a') + std::string(room / 6, '\xe9'), 1252, 0},
        {prefix + std::string(4 * 1024 * 1024, 'a'), utf8, 0},
        {prefix + std::string(4 * 1024 * 1024, '\xe9'), 1252, 0},
        // What a browser drops does not count, however much of it there is.
        {prefix + std::string(room, 'a') + std::string(4 * 1024 * 1024, ' '), utf8, BROWSER_LINK_MAX},
        {prefix + std::string(room, 'a') + std::string(1024, ' ') + "a", utf8, 0},
        {prefix + std::string(4 * 1024 * 1024, '\t') + std::string(room, 'a'), utf8, BROWSER_LINK_MAX},
        {std::string(4 * 1024 * 1024, ' ') + prefix, utf8, prefix.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("length " + std::to_string(c.link.size()) + " in code page " + std::to_string(c.codePage));
        BrowserLink out;
        EXPECT_EQ(browserLink(c.link.c_str(), c.codePage, out), c.length != 0);
        const size_t length = strnlen(out.text, sizeof out.text);
        ASSERT_LT(length, sizeof out.text);
        EXPECT_EQ(length, c.length);
    }
}

} // namespace
