// The diagnosis's reading of hostile header blocks and the findings that the tool tests do not
// reach through a real server: bounds, malformed lines and every byte value.
#include "engine/feed_diagnosis.h"

#include "engine/document_facts.h"
#include "engine/feed_finding_list.h"
#include "engine/feed_model.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Passes the size along with the pointer, so a response with a zero byte inside reaches
// readResponseHeader in full and the reader itself has to decide where to stop.
ResponseHeader read(const std::string& response) {
    return readResponseHeader(response.c_str(), response.size());
}

// Diagnoses a raw response alone and gives the codes in the order the findings come, so a test can
// compare the whole list. The outcome is the caller's word: nothing here parses the body, so a row
// may pair a response with whichever outcome it wants to examine.
std::vector<std::string> codesOf(const std::string& response, FeedOutcome outcome, const char* url = "http://a.example/feed") {
    DiagnosisInput input;
    input.url = url;
    input.response = response.c_str();
    input.responseSize = response.size();
    input.outcome = outcome;
    std::vector<std::string> codes;
    // The Diagnosis returned here is a temporary. It lives until the loop ends because the range
    // names its data member directly; behind an accessor that returns a reference it would, before
    // C++23, be destroyed before the first turn.
    for (const Finding& finding : diagnoseFeed(input).findings)
        codes.push_back(finding.code);
    return codes;
}

TEST(ResponseHeader, StatusLineAndFields) {
    // One response with the fields that must come out of it. A first line that is no status line
    // gives code 0 and an empty status, yet the end of the block is still found.
    struct Case {
        std::string response;
        int statusCode;
        std::string status;
        std::string location; // "-" for none
        // -1 stands for no usable length, whether the field is absent, empty, not a number or too
        // large: 99999999999999999999 has 20 digits, while the largest int64_t is about 9.2 *
        // 10^18.
        int64_t contentLength;
        bool chunked;
        // Counts what arrived after the blank line, independently of the announced length: the row
        // that announces 42 and sends "ab" expects 42 above and 2 here.
        int64_t bodyBytes;
    };
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", 200, "200 OK", "-", 5, false, 5},
        // Any letter case, blanks around the value, the first of a repeated field.
        {"HTTP/1.0 302 Found\r\nlOcAtIoN: \t http://a/b \t\r\nLocation: http://c/\r\n\r\n", 302, "302 Found",
         "http://a/b", -1, false, 0},
        {"HTTP/1.1 200\r\n\r\n", 200, "200", "-", -1, false, 0},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, Chunked\r\n\r\n", 200, "200 OK", "-", -1, true, 0},
        // Lines that end in a bare line feed are read too.
        {"HTTP/1.1 301 Moved\nLocation: /x\n\r\n\r\n", 301, "301 Moved", "/x", -1, false, 0},
        // Not status lines.
        {"ICY 200 OK\r\n\r\n", 0, "", "-", -1, false, 0},
        {"HTTP/1.1 20 OK\r\n\r\n", 0, "", "-", -1, false, 0},
        {"HTTP/1.1 2000 OK\r\n\r\n", 0, "", "-", -1, false, 0},
        {"HTTP/x.1 200 OK\r\n\r\n", 0, "", "-", -1, false, 0},
        // Lengths that are no number, or no length a server means.
        {"HTTP/1.1 200 OK\r\nContent-Length: 12abc\r\n\r\n", 200, "200 OK", "-", -1, false, 0},
        {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n", 200, "200 OK", "-", -1, false, 0},
        {"HTTP/1.1 200 OK\r\nContent-Length:\r\n\r\n", 200, "200 OK", "-", -1, false, 0},
        {"HTTP/1.1 200 OK\r\nContent-Length:  42 \r\n\r\nab", 200, "200 OK", "-", 42, false, 2},
        // A field without a colon is skipped.
        {"HTTP/1.1 200 OK\r\nLocation http://a/\r\n\r\n", 200, "200 OK", "-", -1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.response);
        const ResponseHeader header = read(c.response);
        // Holds for every row, the malformed ones too, since each response contains a blank line.
        // In the bare line feed row it is the closing \r\n\r\n that ends the block.
        EXPECT_TRUE(header.ended);
        EXPECT_EQ(header.statusCode, c.statusCode);
        EXPECT_EQ(header.status, c.status);
        // location is an optional, and "-" replaces only a missing one. A field that is present
        // but empty would give "" and so fail a row that expects none.
        EXPECT_EQ(header.location.value_or("-"), c.location);
        EXPECT_EQ(header.contentLength, c.contentLength);
        EXPECT_EQ(header.chunked, c.chunked);
        EXPECT_EQ(header.bodyBytes, c.bodyBytes);
    }
}

TEST(ResponseHeader, EndsWhereTheFetcherFindsTheBody) {
    // Without a blank line the block never ends, but the fields that did arrive are still read, as
    // the content type shows.
    const ResponseHeader none = read("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n");
    EXPECT_FALSE(none.ended);
    EXPECT_EQ(none.contentType.value_or("-"), "text/xml");
    // The fetcher searches the text before the first zero byte; so does the diagnosis.
    const ResponseHeader zero = read("HTTP/1.1 200 OK\r\nX: a\0b\r\n\r\n<rss/>"s);
    // The blank line lies behind the zero byte and so is not found, and the six bytes of "<rss/>"
    // are not counted as a body. The s suffix on the literal matters: without it the string would
    // stop at the zero and the test would lose its point.
    EXPECT_FALSE(zero.ended);
    EXPECT_EQ(zero.bodyBytes, 0);
    // The first blank line ends it, however many follow in the body.
    EXPECT_EQ(read("HTTP/1.1 200 OK\r\n\r\n\r\n\r\n").bodyBytes, 4);
}

TEST(ResponseHeader, IsReadOnlyUpToItsBound) {
    // The value alone is as long as the bound, so wherever this line stands, everything after it
    // lies outside the part that is read. The test follows maxHeaderBytes if that changes.
    const std::string padding = "X-Padding: " + std::string(maxHeaderBytes, 'p') + "\r\n";
    const ResponseHeader late = read("HTTP/1.1 301 Moved\r\n" + padding + "Location: http://late/\r\n\r\n");
    // Reports that the block goes on past the bound. The status line before the padding is still
    // read, while the Location behind it must count as missing.
    EXPECT_TRUE(late.longer);
    EXPECT_EQ(late.statusCode, 301);
    EXPECT_FALSE(late.location);
    // The same two fields in the other order: a field that comes before the bound keeps its value
    // although the block as a whole is too long.
    const ResponseHeader early = read("HTTP/1.1 301 Moved\r\nLocation: http://early/\r\n" + padding + "\r\n");
    EXPECT_EQ(early.location.value_or("-"), "http://early/");
}

TEST(ResponseHeader, AValueCutByABoundIsKnownToBeCutWithItsWholeLength) {
    // This line takes 11 + 16268 + 2 = 16281 bytes. With the 20 bytes of the status line before
    // it, the next field starts after byte 16301, which is 83 bytes short of 16384.
    const std::string padding = "X-Padding: " + std::string(16300 - 32, 'p') + "\r\n";
    // Seven bytes of scheme and 4993 letters make 5000, the whole length that the rows expect to
    // be reported.
    const std::string longAddress = "http://" + std::string(4993, 'c');
    const struct {
        std::string response;
        // In the padded rows, "Location:" and two blanks take 11 of the 83 bytes left, so 72 bytes
        // of the value are kept; with one blank it is 73. The rows that cut another field keep
        // both bytes of "/x".
        size_t kept;          // of the Location's bytes
        // In the order status line, location, content type, each the length of the whole value, or
        // 0 if it was not cut. The status line is measured from its version on: "HTTP/1.1 301 " is
        // 13 bytes, and 3000 letters make it 3013.
        CutLengths cut;
        // The row padded with 16384 - 60 letters ends its digits at byte 16383, and the carriage
        // return after them is the last byte inside the bound. The number is therefore known to be
        // complete and counts.
        int64_t contentLength;
    } cases[] = {
        {"HTTP/1.1 301 Moved\r\nLocation: " + longAddress + "\r\n\r\n", maxValueBytes, {0, 5000, 0}, -1},
        // The block's bound cuts the line: a value beginning near it is measured to its end.
        {"HTTP/1.1 301 Moved\r\n" + padding + "Location:  " + longAddress + "  \r\n\r\n", 72, {0, 5000, 0}, -1},
        {"HTTP/1.1 301 Moved\r\n" + padding + "Location: " + longAddress, 73, {0, 5000, 0}, -1},
        {"HTTP/1.1 301 Moved\r\nContent-Type: text/" + std::string(3000, 't') + "\r\nLocation: /x\r\n\r\n", 2,
         {0, 0, 3005}, -1},
        {"HTTP/1.1 301 " + std::string(3000, 'M') + "\r\nLocation: /x\r\n\r\n", 2, {3013, 0, 0}, -1},
        // A length of which only the first digits were read is no length.
        {"HTTP/1.1 301 Moved\r\nLocation: /x\r\n" + std::string(16384 - 48, 'p') + ":\r\nContent-Length: 123456\r\n\r\n", 2,
         {0, 0, 0}, -1},
        {"HTTP/1.1 301 Moved\r\nLocation: /x\r\n" + std::string(16384 - 60, 'p') + ":\r\nContent-Length: 123456\r\n\r\n", 2,
         {0, 0, 0}, 123456},
        {"HTTP/1.1 301 Moved\r\nLocation: /x\r\nContent-Length: " + std::string(maxValueBytes, '1') + "2\r\n\r\n", 2,
         {0, 0, 0}, -1},
    };
    for (const auto& c : cases) {
        // Only the start of the response goes into a failure message, since some rows are more
        // than 20,000 bytes long.
        SCOPED_TRACE(c.response.substr(0, 60));
        const ResponseHeader header = read(c.response);
        // Must stop the test here, because the next line dereferences the optional.
        ASSERT_TRUE(header.location);
        EXPECT_EQ(header.location->size(), c.kept);
        EXPECT_EQ(header.cut.statusLine, c.cut.statusLine);
        EXPECT_EQ(header.cut.location, c.cut.location);
        EXPECT_EQ(header.cut.contentType, c.cut.contentType);
        EXPECT_EQ(header.contentLength, c.contentLength);
    }
}

TEST(ResponseHeader, EveryByteValueIsKeptPrintable) {
    // Collects 253 of the 256 byte values. Carriage return and line feed would end the field, and
    // a zero byte would end the text in which the header is searched.
    std::string value;
    for (int b = 1; b < 256; ++b)
        if (b != '\r' && b != '\n')
            value += static_cast<char>(b);
    // The x on each side keeps the tested bytes away from the ends of the value, where blanks are
    // trimmed.
    const ResponseHeader header = read("HTTP/1.1 302 Found\r\nLocation: x" + value + "x\r\n\r\n");
    ASSERT_TRUE(header.location);
    // The check works whether char is signed or not: a byte from 0x80 up is either negative and
    // fails the first comparison, or too large and fails the second.
    for (char c : *header.location)
        EXPECT_TRUE(c >= 0x20 && c < 0x7f) << static_cast<int>(static_cast<unsigned char>(c));
    EXPECT_NE(header.location->find("\\x1b"), std::string::npos);
    // The backslash is escaped as well, although it is printable. Otherwise a server that sends
    // the four characters \x1b could not be told from one that sends the escape byte.
    EXPECT_NE(header.location->find("\\x5c"), std::string::npos);
    EXPECT_NE(header.location->find("\\xff"), std::string::npos);
}

TEST(Printable, EscapesEverythingButPrintableAscii) {
    // The rows sit on the edges of the printable range: the tilde, 0x7e, is the last character
    // kept and 0x7f the first one escaped. A zero byte in the middle must not end the text.
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain text ~", "plain text ~"},
        {"a\\b", "a\\x5cb"},
        {"\x1b[2J", "\\x1b[2J"},
        {"a\0b"s, "a\\x00b"},
        {"\x7f\x80\x9b\xff", "\\x7f\\x80\\x9b\\xff"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(printable(c.in.data(), c.in.size()), c.out);
}

TEST(Diagnosis, AnswersTheToolTestsCannotServe) {
    const struct {
        std::string response;
        // Set by hand and not worked out from the response. The two text/plain rows differ in
        // nothing else, which shows that the label is named only when the feed was not stored.
        FeedOutcome outcome;
        // Compared as a whole and in order, so a finding too many fails a row just as a missing
        // one does. An empty list means that nothing may be said.
        std::vector<std::string> codes;
    } cases[] = {
        {"", FEED_NO_DATA, {"no_response", "body_empty"}},
        {"garbage\r\n\r\n<rss/>", FEED_INVALID_FORMAT, {"no_status_line"}},
        {"HTTP/1.1 302 Found\r\n\r\n", FEED_NO_DATA, {"http_status", "redirect", "body_empty"}},
        // A stored feed is not faulted for its label.
        {"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n<rss/>", FEED_STORED, {}},
        {"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n<rss/>", FEED_INVALID_FORMAT, {"content_type"}},
        {"HTTP/1.1 200 OK\r\nContent-Type: application/atom+xml; charset=utf-8\r\n\r\n<feed/>", FEED_INVALID_FORMAT,
         {}},
        {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n<rss/>", FEED_INVALID_FORMAT, {"content_length"}},
        {"HTTP/1.1 200 OK\r\nX: " + std::string(maxHeaderBytes, 'x') + "\r\n\r\n", FEED_NO_DATA,
         {"long_header", "body_empty"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.response.substr(0, 80));
        EXPECT_EQ(codesOf(c.response, c.outcome), c.codes);
    }
}

// Like codesOf, but keeps the sentences too, for the tests that check wording. The default outcome
// suits responses whose header alone is of interest.
std::vector<Finding> findingsOf(const std::string& response, FeedOutcome outcome = FEED_NO_DATA) {
    DiagnosisInput input;
    input.url = "http://a.example/feed";
    input.response = response.c_str();
    input.responseSize = response.size();
    input.outcome = outcome;
    return diagnoseFeed(input).findings;
}

std::string sentence(const std::vector<Finding>& findings, const char* code) {
    for (const Finding& finding : findings)
        if (std::string(finding.code) == code)
            return finding.text;
    return "<none>";
}

TEST(Diagnosis, ACutValueIsNeverGivenAsWhole) {
    const std::string address = "http://" + std::string(4993, 'c');
    const std::string padding = "X-Padding: " + std::string(16300 - 32, 'p') + "\r\n";
    // All three addresses are 5000 bytes long, the last with 8 + 4992, so one expected sentence
    // fits them all. The first and third are cut by the bound on a value, the second by the bound
    // on the whole block. The braces make an initializer_list of strings that lives as long as the
    // loop.
    for (const std::string& response : {"HTTP/1.1 301 Moved\r\nLocation: " + address + "\r\n\r\n",
                                        "HTTP/1.1 301 Moved\r\n" + padding + "Location: " + address + "\r\n\r\n",
                                        "HTTP/1.1 301 Moved\r\nLocation: https://" + std::string(4992, 'c') + "\r\n\r\n"}) {
        const std::vector<Finding> findings = findingsOf(response);
        const std::string text = sentence(findings, "redirect");
        // The text searched for stops after "http" so that it matches both the http and the https
        // address.
        EXPECT_NE(text.find("its Location field was cut: it is 5000 bytes long, beginning \"http"), std::string::npos)
            << text.substr(0, 200);
        EXPECT_NE(text.find("...\", so there is no whole address to give Skimlet."), std::string::npos) << text;
    }
    // 13 bytes up to the blank after 404 and 3000 letters give the 3013 bytes that the sentence
    // must name.
    const std::string longStatus = "HTTP/1.1 404 " + std::string(3000, 'N') + "\r\n\r\n";
    EXPECT_NE(sentence(findingsOf(longStatus), "http_status").find("N...\" (cut: the whole value is 3013 bytes long) "
                                                                   "rather than \"200 OK\"."),
              std::string::npos);
    // A cut type is judged by its media type when that is all there, and not at all otherwise.
    const std::string withParameters = "HTTP/1.1 200 OK\r\nContent-Type: text/html; x=" + std::string(3000, 'x') + "\r\n\r\n";
    // Here too the value is 13 + 3000 bytes long. Skipping 2000 characters makes the match lie far
    // into the sentence, so a long part of the value must have been quoted. substr throws if the
    // sentence is shorter, which also fails the test when the finding is missing.
    EXPECT_NE(sentence(findingsOf(withParameters, FEED_INVALID_FORMAT), "content_type").substr(2000)
                  .find("x...\" (cut: the whole value is 3013 bytes long), which is no XML type"),
              std::string::npos);
    // The media type itself runs past the bound here. Its last letters, which decide whether it is
    // an XML type, were not read, so nothing may be claimed about it.
    const std::string cutType = "HTTP/1.1 200 OK\r\nContent-Type: text/" + std::string(3000, 'x') + "ml\r\n\r\n";
    EXPECT_EQ(sentence(findingsOf(cutType, FEED_INVALID_FORMAT), "content_type"), "<none>");
}

TEST(Diagnosis, CountedSentencesAgreeWithTheirNumbers) {
    DocumentFacts facts;
    // Shared by all rows below; only the count of unshown characters changes from one to the next.
    facts.convertsTexts = true;
    const struct {
        // Zero, one and two cover the three forms of the sentence: no loss at all, then "has" and
        // "shows" for one character, "have" and "show" for more.
        int32_t unshown;
        const char* text;
    } unshown[] = {
        {0, "The document declares UTF-8, and the ANSI code page 1252 shows every character of its titles and "
            "descriptions."},
        {1, "The document declares UTF-8; 1 character of its titles and descriptions has no place in the ANSI code "
            "page 1252 and shows as \"?\"."},
        {2, "The document declares UTF-8; 2 characters of its titles and descriptions have no place in the ANSI code "
            "page 1252 and show as \"?\"."},
    };
    for (const auto& c : unshown) {
        facts.unshownCharacters = c.unshown;
        // A fresh input for each row, with neither response nor body: the encoding sentence has to
        // come from the facts and the code page alone.
        DiagnosisInput input;
        input.outcome = FEED_STORED;
        input.document = &facts;
        input.codePage = 1252;
        EXPECT_EQ(sentence(diagnoseFeed(input).findings, "encoding"), c.text);
    }
    // The noun follows the first number of each sentence and the second number stands without one,
    // so one and two are tried in first place, both for a download that fell short and for one
    // that sent too much.
    const struct {
        std::string response;
        const char* text;
    } lengths[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n", "The server announced 1 byte but sent 0: the download was cut off."},
        {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nx", "The server announced 2 bytes but sent 1: the download was cut off."},
        {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\nx", "The server sent 1 byte, more than the 0 it announced."},
        {"HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nxy", "The server sent 2 bytes, more than the 1 it announced."},
        {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\nxy", "The server sent 2 bytes, more than the 0 it announced."},
    };
    // The outcome is a stored feed, so a wrong length is named even when the reading succeeded,
    // unlike a wrong content type.
    for (const auto& c : lengths)
        EXPECT_EQ(sentence(findingsOf(c.response, FEED_STORED), "content_length"), c.text);
    // The s suffix keeps the zero byte in the string: "<\0"s has two bytes, and the zero comes
    // after the first.
    const struct {
        std::string body;
        const char* text;
    } zeros[] = {
        {"<\0"s, "The document holds a zero byte after 1 byte; Skimlet reads only what comes before it."},
        {"<r\0"s, "The document holds a zero byte after 2 bytes; Skimlet reads only what comes before it."},
    };
    for (const auto& c : zeros) {
        DiagnosisInput input;
        input.body = c.body.c_str();
        // The size counts the zero byte, which a length taken from the pointer alone would miss.
        input.bodySize = c.body.size();
        input.outcome = FEED_PARSE_ERROR;
        EXPECT_EQ(sentence(diagnoseFeed(input).findings, "zero_byte"), c.text);
    }
}

TEST(Diagnosis, RedirectsNameTheAddressToUse) {
    const struct {
        const char* url;
        std::string location;
        const char* code;
        // Most rows include the quotation marks, so the address must match from its first
        // character to its last and a longer one that merely contains it does not pass.
        std::string address;
    } cases[] = {
        {"http://a.example/feed", "/new", "redirect", "\"http://a.example/new\""},
        // Resolved as the fetcher resolves it, against the address that answered: a location on
        // the same server keeps its scheme and port.
        {"https://a.example:8443/feed", "/new", "redirect", "\"https://a.example:8443/new\""},
        {"HTTPS://a.example/feed", "//b.example/new", "redirect", "\"https://b.example/new\""},
        {"http://a.example/feed", "//b.example/new", "redirect", "\"http://b.example/new\""},
        {"http://a.example/feed", "HTTPS://b.example/new", "redirect", "\"https://b.example/new\""},
        {"http://a.example/dir/feed", "../new.xml", "redirect", "\"http://a.example/new.xml\""},
        {"https://a.example/dir/feed", "new.xml", "redirect", "\"https://a.example/dir/new.xml\""},
        // Leaving https for plain http is refused, and the sentence says so.
        {"https://a.example/feed", "http://a.example/feed", "redirect",
         "plain http address \"http://a.example/feed\", which Skimlet refuses"},
        // A value that leads nowhere is shown as it stands.
        {"http://a.example/feed", "ftp://b.example/new", "redirect", "\"ftp://b.example/new\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        const std::string response = "HTTP/1.1 301 Moved\r\nLocation: " + c.location + "\r\n\r\n";
        DiagnosisInput input;
        input.url = c.url;
        input.response = response.c_str();
        input.responseSize = response.size();
        const Diagnosis diagnosis = diagnoseFeed(input);
        // Without this flag a diagnosis that lacks the finding would pass, because the check of
        // the address runs only inside the loop.
        bool found = false;
        for (const Finding& finding : diagnosis.findings)
            if (std::string(finding.code) == c.code) {
                found = true;
                EXPECT_NE(finding.text.find(c.address), std::string::npos) << finding.text;
            }
        EXPECT_TRUE(found);
    }
}

// What the diagnosis says of a document downloaded from url, or read from a file, read as the
// tool reads it.
std::vector<Finding> findingsOfDocument(const std::string& body, const char* url = nullptr) {
    Feed feed("", "", true);
    DiagnosisInput input;
    input.url = url;
    input.body = body.c_str();
    input.bodySize = body.size();
    // The outcome comes from the real reader, so the rows that use this helper test the reader and
    // the diagnosis together.
    input.outcome = readFeedBody(feed, body.c_str(), body.size());
    // Declared outside the condition because the input keeps a pointer to it, which must stay
    // valid until diagnoseFeed returns.
    DocumentFacts facts;
    // Facts are read only for these three outcomes. For any other, such as a body that begins with
    // a zero byte and gives no data, the input carries no document.
    if (input.outcome == FEED_STORED || input.outcome == FEED_PARSE_ERROR || input.outcome == FEED_INVALID_FORMAT) {
        facts = readDocumentFacts(body.c_str());
        input.document = &facts;
    }
    // Fixed, so that the expected sentences do not depend on the code page of the machine that
    // runs the tests.
    input.codePage = 1252;
    return diagnoseFeed(input).findings;
}

// Keeps the order of the findings, which the tests compare along with the codes.
std::vector<std::string> codesIn(const std::vector<Finding>& findings) {
    std::vector<std::string> codes;
    for (const Finding& finding : findings)
        codes.push_back(finding.code);
    return codes;
}

TEST(Diagnosis, TheDocumentsBytesAreNamed) {
    // Has no declaration of its own, so a row can put one before it, or a script's warning, or
    // both.
    const std::string rss = "<rss version=\"2.0\"><channel><title>t</title><link>http://a.example/</link></channel></rss>";
    // Exactly 80 bytes with its line feed, the number that the sentences below quote. Changing the
    // text means changing that number too.
    const std::string warning = "Warning: include(ads.php): failed to open stream in /var/www/feed.php on line 3\n";
    // Positions count from 1. The UTF-8 declaration is 38 bytes and the three tags up to the
    // title's text are 21, so a stray byte that begins the title stands in column 60, and after
    // "Caf" in column 63. With the declaration on a row of its own, the byte after "Caf" is in row
    // 2, column 25.
    const struct {
        // A hex escape in a literal runs on over each hex digit that follows, so the next
        // character must not be 0 to 9 or a to f; "\xE9t" works, "\xE9a" would not.
        std::string body;
        std::vector<std::string> codes;
        const char* code; // whose sentence holds words
        // Each byte that belongs to no valid sequence counts by itself: ED A0 80, an encoded
        // surrogate, counts 3, and the unfinished E2 82 counts 2, which makes 5. C0 AF and F4 90
        // 80 80 make 6 in the same way.
        std::string words;
    } cases[] = {
        {"\xFF\xFE<\0r\0s\0s\0/\0>\0"s, {"utf16", "zero_byte", "parse_error"}, "utf16",
         "UTF-16 (little-endian, by its byte-order mark)"},
        {"\xFE\xFF\0<\0r\0s\0s\0/\0>"s, {"utf16", "zero_byte", "parse_error"}, "utf16", "(big-endian, by its byte-order mark)"},
        {"<\0r\0s\0s\0/\0>\0"s, {"utf16", "zero_byte", "root_element"}, "utf16",
         "(little-endian, by the zero bytes between its characters)"},
        {"\0<\0r\0s\0s\0/\0>"s, {"utf16", "parse_error", "body_empty"}, "utf16", "big-endian"},
        // A script's warning, as text and as HTML, before the declaration.
        {warning + "<?xml version=\"1.0\"?>" + rss, {"parse_error", "text_before_document"}, "text_before_document",
         "The server put text before the document: 80 bytes, beginning \"Warning: include(ads.php): failed to open "
         "stream in /var/www/feed.php on line 3\\x0a\". A script"},
        {"<br />\n<b>Warning</b>: x\n<?xml version=\"1.0\"?>" + rss, {"root_element", "text_before_document"},
         "text_before_document", "25 bytes, beginning \"<br />\\x0a<b>Warning</b>: x\\x0a\""},
        {warning + rss, {"parse_error", "text_before_document"}, "text_before_document", "80 bytes"},
        {"Database \x1b[2J gone", {"parse_error", "text_before_document"}, "text_before_document",
         "The server sent text, not a document: it reads \"Database \\x1b[2J gone\"."},
        {std::string(200, 'e') + "<?xml version=\"1.0\"?>" + rss, {"parse_error", "text_before_document"},
         "text_before_document", "200 bytes, beginning \"" + std::string(120, 'e') + "...\"."},
        {std::string(20000, 'e'), {"parse_error", "text_before_document"}, "text_before_document",
         "it begins \"" + std::string(120, 'e') + "...\"."},
        // Markup first is no text before, a processing instruction no declaration.
        {"<!-- c --><?xml-stylesheet href=\"s.css\"?><opml/>", {"root_element"}, "root_element", "<opml>"},
        {"\xEF\xBB\xBF<rss><channel><title>Caf\xC3\xA9</title></channel></rss>", {"byte_order_mark", "encoding"},
         "encoding", "The document is marked as UTF-8, and the ANSI code page 1252 shows every character"},
        {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + rss, {"byte_order_mark", "encoding"},
         "byte_order_mark", "though it declares \"ISO-8859-1\": Skimlet reads it as UTF-8"},
        {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + rss, {"encoding"}, "encoding", "marked as UTF-8"},
        // Latin-1 sent as UTF-8: its letters are not counted as characters the code page lacks.
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss><channel><title>Caf\xE9 \xFC\xC3\xA9</title></channel></rss>",
         {"encoding", "not_utf8"}, "not_utf8",
         "The document is read as UTF-8, but 2 byte sequences are no UTF-8, the first at row 2, column 25: it is "
         "probably in another encoding"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss><channel><title>\xED\xA0\x80 \xE2\x82 ok</title></channel></rss>",
         {"encoding", "not_utf8"}, "not_utf8", "5 byte sequences are no UTF-8, the first at row 1, column 60"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss><channel><title>\xC0\xAF\xF4\x90\x80\x80 ok</title></channel></rss>",
         {"encoding", "not_utf8"}, "not_utf8", "6 byte sequences"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss><channel><title>\xE9t\xE9 ok</title></channel></rss>",
         {"encoding", "not_utf8"}, "encoding", "shows every character"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss><channel><title>\xE9 ok</title></channel></rss>",
         {"encoding", "not_utf8"}, "not_utf8", "but 1 byte sequence is no UTF-8, at row 1, column 60:"},
        // Markup taken for the rest of a sequence breaks the document.
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss><channel><title>Caf\xE9</title></channel></rss>",
         {"parse_error", "not_utf8"}, "not_utf8", "1 byte sequence is no UTF-8, at row 1, column 63:"},
        // The same bytes are Latin-1's own when not read as UTF-8.
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><rss><channel><title>\xE9</title></channel></rss>",
         {"encoding"}, "encoding", "\"ISO-8859-1\""},
    };
    for (const auto& c : cases) {
        // Goes through printable because the bodies hold zero and control bytes, which would
        // garble the failure message or end it early.
        SCOPED_TRACE(printable(c.body.data(), c.body.size() < 80 ? c.body.size() : 80));
        const std::vector<Finding> findings = findingsOfDocument(c.body);
        EXPECT_EQ(codesIn(findings), c.codes);
        EXPECT_NE(sentence(findings, c.code).find(c.words), std::string::npos) << sentence(findings, c.code);
    }
}

TEST(Diagnosis, ABusyServerSaysWhenToTryAgain) {
    // The rows tell apart three endings: a time that can be read, a field that says no readable
    // time, and no usable field at all. A value that was cut belongs to the last, since the 1s
    // that were kept would be a wrong number. Statuses other than 503 and 429 give no finding,
    // whatever the field says.
    const struct {
        std::string response;
        std::string text; // "" for no finding
    } cases[] = {
        {"HTTP/1.1 503 Service Unavailable\r\nRetry-After: 120\r\n\r\n",
         "The server is unavailable for now: it asks to be tried again in 120 seconds."},
        {"HTTP/1.1 429 Too Many Requests\r\nretry-after:  1 \r\n\r\n",
         "The server has been asked too often and refuses for now: it asks to be tried again in 1 second."},
        {"HTTP/1.1 503 Busy\r\nRetry-After: Wed, 21 Oct 2015 07:28:00 GMT\r\nRetry-After: 5\r\n\r\n",
         "The server is unavailable for now: it asks to be tried again after \"Wed, 21 Oct 2015 07:28:00 GMT\"."},
        {"HTTP/1.1 503 Busy\r\n\r\n", "The server is unavailable for now; try again later."},
        {"HTTP/1.1 503 Busy\r\nRetry-After: -5\r\n\r\n", "The server is unavailable for now; its Retry-After field "
                                                         "says no time that can be read, so try again later."},
        {"HTTP/1.1 503 Busy\r\nRetry-After: " + std::string(30, '9') + "\r\n\r\n", "The server is unavailable for now; "
                                                                                  "its Retry-After field says no time that can be read, so try again later."},
        {"HTTP/1.1 503 Busy\r\nRetry-After: Wed\x1b[2J\r\n\r\n", "The server is unavailable for now; its Retry-After "
                                                                  "field says no time that can be read, so try again later."},
        {"HTTP/1.1 503 Busy\r\nRetry-After: " + std::string(41, 'W') + "\r\n\r\n",
         "The server is unavailable for now; its Retry-After field says no time that can be read, so try again later."},
        // A field cut by the bound is no time at all.
        {"HTTP/1.1 429 Slow\r\nRetry-After: " + std::string(3000, '1') + "\r\n\r\n",
         "The server has been asked too often and refuses for now; try again later."},
        {"HTTP/1.1 404 Not Found\r\nRetry-After: 120\r\n\r\n", ""},
        {"HTTP/1.1 200 OK\r\nRetry-After: 120\r\n\r\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.response.substr(0, 60));
        // Compares the whole sentence, so "1 second" against "120 seconds" and the first of two
        // repeated fields are checked too.
        EXPECT_EQ(sentence(findingsOf(c.response), "retry_after"), c.text.empty() ? "<none>" : c.text);
    }
}

TEST(Diagnosis, AWebPageNamesItsFeed) {
    // Leaves the head element open. Each row puts its tags there and rest closes it, except the
    // row that closes the head itself to place its link in the body.
    const std::string page = "<!DOCTYPE html>\n<html><head><title>News</title>\n";
    const std::string rest = "</head><body><p>Hello</p></body></html>";
    const struct {
        std::string head;
        // The address against which a relative href is resolved. With nullptr, as for a page read
        // from a file, the href is given as it stands and called relative.
        const char* url;
        std::string text; // of feed_link, "" for none
    } cases[] = {
        {"<link rel=\"alternate\" type=\"application/rss+xml\" href=\"/feed.xml\">", "http://a.example/dir/page",
         "The page links to an RSS feed at \"http://a.example/feed.xml\": use that address instead."},
        // Any letter case and quoting, other tokens in rel, parameters in type, "&amp;" read.
        {"<LINK title='x' REL='Alternate  home' Type=' Application/Atom+XML; charset=utf-8 ' HREF=atom?a=1&amp;b=2 />",
         "http://a.example/dir/page", "The page links to an Atom feed at \"http://a.example/dir/atom?a=1&b=2\": use that address instead."},
        {"<link rel=\"stylesheet\" href=\"s.css\"><link rel=\"alternate\" hreflang=\"de\" type=\"text/html\" href=\"/de\">"
         "<link rel=\"alternate\" type=\"application/rss+xml\" href=\"https://b.example/rss\">",
         "http://a.example/", "The page links to an RSS feed at \"https://b.example/rss\": use that address instead."},
        {"<link rel=\"alternate\" type=\"application/rss+xml\" href=\"feed.xml\">", nullptr,
         "The page links to an RSS feed at \"feed.xml\", relative to the page's own address: use that address instead."},
        {"<link rel=\"alternate\" type=\"application/rss+xml\" href=\"/f\x1b[2J\">", "http://a.example/",
         "The page links to an RSS feed at \"http://a.example/f\\x1b[2J\": use that address instead."},
        {"<link rel=\"alternate\" type=\"application/rss+xml\" href=\"\">", "http://a.example/",
         "The page links to an RSS feed, but its address is empty, which is no address to use."},
        {"<link rel=\"alternate\" type=\"application/rss+xml\" href=\"/" + std::string(3000, 'f') + "\">",
         "http://a.example/", "The page links to an RSS feed, but its address is 3001 bytes long, which is no address to use."},
        // Not a feed's link: commented out, without rel or type, in the body, or no link tag.
        {"<!-- <link rel=\"alternate\" type=\"application/rss+xml\" href=\"/old.xml\"> -->", "http://a.example/", ""},
        {"<link type=\"application/rss+xml\" href=\"/feed.xml\">", "http://a.example/", ""},
        {"<link rel=\"alternates\" type=\"application/rss+xml\" href=\"/feed.xml\">", "http://a.example/", ""},
        {"<link rel=\"alternate\" type=\"application/rss+xml2\" href=\"/feed.xml\">", "http://a.example/", ""},
        {"<linked rel=\"alternate\" type=\"application/rss+xml\" href=\"/feed.xml\">", "http://a.example/", ""},
        {"</head><body><link rel=\"alternate\" type=\"application/rss+xml\" href=\"/feed.xml\">", "http://a.example/", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head.substr(0, 80));
        const std::vector<Finding> findings = findingsOfDocument(page + c.head + rest, c.url);
        EXPECT_EQ(sentence(findings, "feed_link"), c.text.empty() ? "<none>" : c.text);
    }
    // Well-formed XHTML is no feed either; a tag the searched bytes cut is no link.
    const std::string xhtml = "<html><head><link rel=\"alternate\" type=\"application/rss+xml\" href=\"http://a.example/x.xml\"/></head></html>";
    // The whole list is compared: the page parses without error, so the only complaints are its
    // root element and the link that leads to the feed.
    EXPECT_EQ(codesIn(findingsOfDocument(xhtml)), (std::vector<std::string>{"root_element", "feed_link"}));
    // The spaces make the tag start 60 bytes before byte 65536. The tag is 66 bytes long, so its
    // last six, .xml"> in full, lie beyond, and a reader that took what was there would give the
    // wrong address "/feed".
    const std::string cut = page + std::string(65536 - page.size() - 60, ' ') +
                            "<link rel=\"alternate\" type=\"application/rss+xml\" href=\"/feed.xml\">" + rest;
    EXPECT_EQ(sentence(findingsOfDocument(cut, "http://a.example/"), "feed_link"), "<none>");
}

TEST(Diagnosis, ARefusedSecureConnectionSaysWhichCheckFailed) {
    const struct {
        int32_t fetchResult;
        TlsFailure failure;
        const char* code;
        const char* words; // the part of the sentence that tells the cases apart
        // nullptr where no redirect was followed; the sentence then takes host and port from the
        // first address, which is the same https address in all rows.
        const char* answeredUrl; // where a redirect led, if one did
    } cases[] = {
        {FETCH_CERTIFICATE_REFUSED, TLS_UNTRUSTED, "certificate_untrusted", "not trusted", nullptr},
        {FETCH_CERTIFICATE_REFUSED, TLS_EXPIRED, "certificate_expired", "expired", nullptr},
        {FETCH_CERTIFICATE_REFUSED, TLS_WRONG_NAME, "certificate_wrong_name", "another name than \"a.example\"", nullptr},
        {FETCH_TLS_FAILED, TLS_PROTOCOL, "tls_failed", "secure connection (TLS)", nullptr},
        // Any other failure of an https address is the download's, on the https port.
        {FETCH_CONNECT_FAILED, TLS_NO_FAILURE, "download_failed", "port 443", nullptr},
        {FETCH_TIMED_OUT, TLS_NO_FAILURE, "download_failed", "fell silent", nullptr},
        // After a redirect the failure is the last address's: its host and its port.
        {FETCH_CERTIFICATE_REFUSED, TLS_WRONG_NAME, "certificate_wrong_name", "another name than \"b.example\"",
         "https://b.example:8443/feed"},
        {FETCH_CONNECT_FAILED, TLS_NO_FAILURE, "download_failed", "port 8443", "https://b.example:8443/feed"},
        {FETCH_CONNECT_FAILED, TLS_NO_FAILURE, "download_failed", "port 80.", "http://b.example/feed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        DiagnosisInput input;
        input.url = "https://a.example/feed";
        input.answeredUrl = c.answeredUrl;
        input.fetchResult = c.fetchResult;
        input.tlsFailure = c.failure;
        input.outcome = FEED_DOWNLOAD_FAILED;
        const Diagnosis diagnosis = diagnoseFeed(input);
        // Nothing was received, so the failure must be the only finding: no complaint about an
        // empty body may follow it. It also has to stop the test before the first element is used.
        ASSERT_EQ(diagnosis.findings.size(), 1u);
        EXPECT_STREQ(diagnosis.findings[0].code, c.code);
        // The full stop in "port 80." belongs to the check, since "port 80" alone would also be
        // found in a sentence that names port 8080.
        EXPECT_NE(diagnosis.findings[0].text.find(c.words), std::string::npos) << diagnosis.findings[0].text;
    }
}

// The limits a sentence names are the ones the fetcher and the reader hold to, in a reader's units.
TEST(FindingSentences, LimitsAreQuotedAsAReaderCountsThem) {
    const struct {
        int32_t fetchResult;
        const char* text;
    } downloads[] = {
        {FETCH_RESPONSE_TOO_LARGE, "The answer was larger than the 8 MiB Skimlet keeps."},
        {FETCH_TIMED_OUT, "The server, or the name server asked for its address, fell silent for 60 seconds."},
        {FETCH_DEADLINE_PASSED, "The download took longer than the 3 minutes Skimlet gives one in all."},
        {FETCH_TOO_MANY_REDIRECTS, "The redirects lead in a circle, or on past the five that Skimlet follows."},
    };
    // The sentences are written out in full and not built from the constants, so a changed limit
    // fails here until its wording has been looked at.
    for (const auto& c : downloads) {
        DiagnosisInput input;
        input.url = "http://a.example/feed";
        input.fetchResult = c.fetchResult;
        input.outcome = FEED_DOWNLOAD_FAILED;
        EXPECT_EQ(sentence(diagnoseFeed(input).findings, "download_failed"), c.text);
    }
    DocumentFacts facts;
    // Set by hand, with a body that is far within the limits: the sentence has to follow from this
    // fact and not from a second look at the body.
    facts.parse = DOCUMENT_BEYOND_LIMITS;
    DiagnosisInput input;
    input.body = "<rss/>";
    input.bodySize = 6;
    input.outcome = FEED_PARSE_ERROR;
    input.document = &facts;
    EXPECT_EQ(sentence(diagnoseFeed(input).findings, "beyond_limits"),
              "The document goes beyond what Skimlet reads safely: nested more than 256 levels, an element with more "
              "than 256 attributes, or more than 250,000 elements, texts and attributes.");
}

// Scripts read the codes and the user guide explains them: its table names every code once, in
// the order of the list, and no other.
TEST(FindingCodes, TheUserGuidesTableExplainsEveryCodeInTheListsOrder) {
    // SKIMLET_DOCS_DIR has to be defined as a string literal, since it is joined with the file
    // name at compile time. In binary mode a carriage return may stay at the end of a line, which
    // does not matter because only the first column is used.
    std::ifstream file(SKIMLET_DOCS_DIR "/user-guide.md", std::ios::binary);
    ASSERT_TRUE(file) << "docs/user-guide.md";
    std::string line;
    // Skips to the heading of the table. rfind with position 0 can match only at the start of the
    // line, so the same words further inside a line do not count.
    while (std::getline(file, line) && line.rfind("| finding |", 0) != 0) {
    }
    // The stream is false here if the loop above ran out of lines, which means the heading was not
    // found.
    ASSERT_TRUE(file) << "no table of findings";
    std::vector<std::string> explained;
    static const std::regex code("`([a-z0-9_]+)`");
    // Starts at the row after the heading and ends at the first line without a leading bar. The
    // row of dashes has no code in backquotes and so adds nothing.
    while (std::getline(file, line) && line.rfind("|", 0) == 0) {
        // The search starts at 1 to pass over the leading bar and find the one that closes the
        // first column. Codes mentioned in the explanations beside it are thereby left out.
        const std::string firstColumn = line.substr(0, line.find('|', 1));
        // A cell may name several codes, and each is taken in turn. The iterators point into
        // firstColumn, which is why it is a variable of its own and not a temporary.
        for (std::sregex_iterator it(firstColumn.begin(), firstColumn.end(), code), end; it != end; ++it)
            explained.push_back((*it)[1].str());
    }
// Reduces each entry of the list to its code and a comma, which makes the list the contents of the
// initializer below. The comma after the last one is allowed there.
#define LISTED_CODE(name, code) code,
    const std::vector<std::string> listed = {FEED_FINDING_LIST(LISTED_CODE)};
#undef LISTED_CODE
    // Comparing the vectors checks order and number as well: a code that is missing, repeated,
    // moved or unknown in the guide fails.
    EXPECT_EQ(explained, listed);
}

} // namespace
