// The header block of an answer: which first lines are status lines, the reason kept for the
// status text, and the fields that decide what the body is.
#include "engine/http_response.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace {

// Checks what readResponseHead finds in the raw bytes of an answer, and the texts and decisions
// drawn from a status code. The tests pass whole responses through this helper, which hands over
// the length as well as the pointer, so a zero byte inside a response reaches the reader instead
// of ending the text early. Status line, body offset and deciding fields are each checked by a
// table of their own. The last test needs no response: it checks formatStatusText and
// isRedirectStatus directly.
ResponseHead headOf(const std::string& response) {
    return readResponseHead(response.data(), response.size());
}

// A first line that is not a proper status line yields code 0 and an empty reason, not an error.
// The version needs digits on both sides of its dot, one space follows it, and the code is three
// digits from 100 up, ended by a space or the line end.
TEST(ResponseHead, StatusLinesAndTheReasonKept) {
    // The reason is cut to 40 characters and has no trailing spaces after the cut: 39 letters, two
    // spaces and an "x" leave just the 39 letters. The last row is written as two literals because
    // "\000" would be read as one octal escape, and it needs the s suffix to keep the bytes from
    // the zero onwards.
    const struct {
        std::string response;
        int32_t code;
        const char* reason;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\n\r\n", 200, "OK"},
        {"HTTP/1.0 404 Not Found\r\nServer: x\r\n\r\n<html/>", 404, "Not Found"},
        {"HTTP/1.1 503 Service Unavailable  \r\n\r\n", 503, "Service Unavailable"},
        {"HTTP/1.1 410\r\n\r\n", 410, ""},
        {"HTTP/1.1 410 \r\n\r\n", 410, ""},
        {"HTTP/2.0 301 Moved\r\n\r\n", 301, "Moved"},
        {"HTTP/10.20 200 OK\r\n\r\n", 200, "OK"},
        {"HTTP/1.1 200 OK", 200, "OK"}, // no line end at all: still the status line
        // The reason is printable and bounded.
        {"HTTP/1.1 404 \x1b[2JGone\x7f\xff\r\n\r\n", 404, "?[2JGone??"},
        {"HTTP/1.1 404 " + std::string(100, 'r') + "\r\n\r\n", 404, "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr"},
        {"HTTP/1.1 404 " + std::string(39, 'r') + "  x\r\n\r\n", 404, "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr"},
        // No status line.
        {"", 0, ""},
        {"\r\n\r\n<rss/>", 0, ""},
        {"<rss/>", 0, ""},
        {"garbage\r\n\r\n<rss/>", 0, ""},
        {"http/1.1 200 OK\r\n\r\n", 0, ""},
        {"HTTP/1.1 20 OK\r\n\r\n", 0, ""},
        {"HTTP/1.1 2000 OK\r\n\r\n", 0, ""},
        {"HTTP/1.1  200 OK\r\n\r\n", 0, ""},
        {"HTTP/1.1 099 Low\r\n\r\n", 0, ""},
        {"HTTP/1 200 OK\r\n\r\n", 0, ""},
        {"HTTP/.1 200 OK\r\n\r\n", 0, ""},
        {"ICY 200 OK\r\n\r\n", 0, ""},
        {"HTTP/1.1 200OK\r\n\r\n", 0, ""},
        {"HTTP/1.1 2\0"s + "00 OK\r\n\r\n", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.response.substr(0, 40));
        const ResponseHead head = headOf(c.response);
        EXPECT_EQ(head.statusCode, c.code);
        EXPECT_STREQ(head.reason, c.reason);
    }
}

// Only CR LF CR LF ends the header block. If it is missing, or a zero byte comes before it, ended
// is false and bodyOffset is the full length, which leaves an empty body. In the first row the
// status line takes 15 bytes and the two line ends 4, so the body begins at 19.
TEST(ResponseHead, TheBodyBeginsAfterTheFirstBlankLineBeforeAnyZeroByte) {
    const struct {
        std::string response;
        bool ended;
        size_t bodyOffset;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\n\r\nbody", true, 19},
        {"HTTP/1.1 200 OK\r\nA: b\r\n\r\nb\r\n\r\nc", true, 25},
        {"HTTP/1.1 200 OK\r\n", false, 17},
        {"HTTP/1.1 200 OK\n\nbody", false, 21},
        {"HTTP/1.1 200 OK\r\r\n\r\nbody", true, 20},
        {"HTTP/1.1 200 OK\0\r\n\r\nbody"s, false, 24},
        {"\r\n\r\nbody", true, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.response);
        const ResponseHead head = headOf(c.response);
        EXPECT_EQ(head.ended, c.ended);
        EXPECT_EQ(head.bodyOffset, c.bodyOffset);
    }
}

// Repeated Transfer-Encoding fields are read as one list, and chunked is set only when it is the
// last coding: "gzip, chunked" sets both flags, "chunked, gzip" only otherTransferCoding. Identity
// counts as no coding at all. Of several Location fields the first one wins.
TEST(ResponseHead, FieldsThatDecideWhatTheBodyIs) {
    const struct {
        std::string fields;
        const char* location; // null: none
        bool chunked;
        bool otherTransferCoding;
        bool contentEncoded;
    } cases[] = {
        {"Location: /new \r\n", "/new", false, false, false},
        {"LOCATION:http://b/x\r\nLocation: /second\r\n", "http://b/x", false, false, false},
        {"Location:\r\n", "", false, false, false},
        {"X-Location: /no\r\n", nullptr, false, false, false},
        {"Transfer-Encoding: chunked\r\n", nullptr, true, false, false},
        {"transfer-encoding: CHUNKED ; x=1\r\n", nullptr, true, false, false},
        {"Transfer-Encoding: identity\r\n", nullptr, false, false, false},
        {"Transfer-Encoding: gzip, chunked\r\n", nullptr, true, true, false},
        {"Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n", nullptr, true, true, false},
        {"Transfer-Encoding: chunked, gzip\r\n", nullptr, false, true, false},
        {"Transfer-Encoding: chunkedx\r\n", nullptr, false, true, false},
        {"Content-Encoding: gzip\r\n", nullptr, false, false, true},
        {"Content-Encoding: identity\r\n", nullptr, false, false, false},
        {"Content-Encoding:\r\n", nullptr, false, false, false},
        {"Content-Encoding: identity, br\r\n", nullptr, false, false, true},
        {"Content-Encodings: gzip\r\nContent-Encoding gzip\r\n", nullptr, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        // The second Location stands after the blank line, in the body; the rows that expect no
        // location would fail if the reader went on past the header block.
        const std::string response = "HTTP/1.1 200 OK\r\n" + c.fields + "\r\nLocation: /body\r\n";
        const ResponseHead head = headOf(response);
        ASSERT_TRUE(head.ended);
        // A Location field with no value gives an empty text, not null, so the two cases need
        // different checks. The text is compared by its length rather than as a terminated string.
        if (c.location)
            EXPECT_EQ(std::string(head.location, head.locationLength), c.location);
        else
            EXPECT_EQ(head.location, nullptr);
        EXPECT_EQ(head.chunked, c.chunked);
        EXPECT_EQ(head.otherTransferCoding, c.otherTransferCoding);
        EXPECT_EQ(head.contentEncoded, c.contentEncoded);
    }
}

// The reason is cut at 40 characters here too, whoever supplies it, and a null or empty one leaves
// no space after the code.
TEST(ResponseHead, StatusTextNamesTheCodeAndTheReason) {
    const struct {
        int32_t code;
        const char* reason;
        const char* text;
    } cases[] = {
        {404, "Not Found", " - ERROR: Server answered 404 Not Found"},
        {503, "", " - ERROR: Server answered 503"},
        {301, nullptr, " - ERROR: Server answered 301"},
        {410, "Gone and a reason far longer than the forty kept", " - ERROR: Server answered 410 Gone and a reason far longer than the fo"},
    };
    for (const auto& c : cases) {
        char text[statusTextBufferSize];
        formatStatusText(text, c.code, c.reason);
        EXPECT_STREQ(text, c.text);
    }
    // Goes through every three-digit code from 100, so that neighbours such as 300 and 304 are
    // shown not to count as redirects.
    for (int32_t code = 100; code < 1000; ++code)
        EXPECT_EQ(isRedirectStatus(code), code == 301 || code == 302 || code == 303 || code == 307 || code == 308);
}

} // namespace
