// The chunked decoder on whole, cut and hostile bodies, each in a buffer of exactly its size.
#include "engine/chunked_body.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What one decoding left: the verdict and the bytes produced by then. The data is kept for failed
// bodies too, so the tests can check how far a cut or malformed one got.
struct Decoded {
    ChunkedResult result;
    std::string data;
};

// The decoder works in place, so its output is read back from the front of the buffer that held
// the body. The length starts one above the body's size: a decoder that returns without setting it
// fails the check below, even for an empty body, where it must be 0.
Decoded decode(const std::string& body, bool stopped = false) {
    std::vector<char> buffer(body.begin(), body.end());
    std::atomic<bool> stop{stopped};
    size_t length = body.size() + 1;
    const ChunkedResult result = decodeChunked(buffer.data(), buffer.size(), &length, stop);
    EXPECT_LE(length, body.size());
    return {result, std::string(buffer.data(), length)};
}

TEST(ChunkedBody, WholeCutAndMalformedBodies) {
    const std::string longLine = "5;" + std::string(maxChunkLineLength, 'e') + "\r\nhello\r\n0\r\n\r\n";
    // The limit counts the whole size line with its line end: 2 characters for "5;",
    // maxChunkLineLength - 4 of extension and 2 for CR LF come to exactly maxChunkLineLength and
    // must pass. The line above has 4 more and must be refused.
    const std::string longestLine = "5;" + std::string(maxChunkLineLength - 4, 'e') + "\r\nhello\r\n0\r\n\r\n";
    const struct {
        const char* name;
        std::string body;
        // Cut short means that further bytes could still complete the body, malformed that none
        // could. 7fffffff is the largest size taken, so with 2 bytes after it the body is merely
        // cut, while 80000000 is refused. 100000000 would wrap to 0 in 32 bits and pass for the
        // last chunk.
        ChunkedResult result;
        std::string data;
    } cases[] = {
        {"one chunk", "5\r\nhello\r\n0\r\n\r\n", CHUNKS_COMPLETE, "hello"},
        {"chunks joined", "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n", CHUNKS_COMPLETE, "hello world"},
        {"hexadecimal in both cases", "a\r\n0123456789\r\nA\r\nabcdefghij\r\n0\r\n\r\n", CHUNKS_COMPLETE,
         "0123456789abcdefghij"},
        {"leading zeros", "0005\r\nhello\r\n000\r\n\r\n", CHUNKS_COMPLETE, "hello"},
        {"extensions and blanks", "5 ;a=b;c=\"d\"\r\nhello\r\n0;last\r\n\r\n", CHUNKS_COMPLETE, "hello"},
        {"line breaks inside the data", "4\r\n\r\n\r\n\r\n0\r\n\r\n", CHUNKS_COMPLETE, "\r\n\r\n"},
        {"zero bytes inside the data", std::string("3\r\na\0b\r\n0\r\n\r\n", 13), CHUNKS_COMPLETE,
         std::string("a\0b", 3)},
        {"trailer fields", "5\r\nhello\r\n0\r\nExpires: never\r\n\r\n", CHUNKS_COMPLETE, "hello"},
        {"no blank line after the last chunk", "5\r\nhello\r\n0\r\n", CHUNKS_COMPLETE, "hello"},
        {"anything after the last chunk", "0\r\n\r\n5\r\nhello\r\n", CHUNKS_COMPLETE, ""},
        {"the longest size line", longestLine, CHUNKS_COMPLETE, "hello"},
        {"empty", "", CHUNKS_CUT_SHORT, ""},
        {"cut in the size", "5", CHUNKS_CUT_SHORT, ""},
        {"cut in the size line", "5;ext", CHUNKS_CUT_SHORT, ""},
        {"cut in the data", "5\r\nhel", CHUNKS_CUT_SHORT, "hel"},
        {"cut before the data's line end", "5\r\nhello", CHUNKS_CUT_SHORT, "hello"},
        {"cut inside the data's line end", "5\r\nhello\r", CHUNKS_CUT_SHORT, "hello"},
        {"cut before the last chunk", "5\r\nhello\r\n", CHUNKS_CUT_SHORT, "hello"},
        {"a size beyond the body", "7fffffff\r\nab", CHUNKS_CUT_SHORT, "ab"},
        {"no size", "\r\nhello\r\n0\r\n\r\n", CHUNKS_MALFORMED, ""},
        {"no hexadecimal size", "x\r\nhello\r\n0\r\n\r\n", CHUNKS_MALFORMED, ""},
        {"a negative size", "-5\r\nhello\r\n0\r\n\r\n", CHUNKS_MALFORMED, ""},
        {"a blank before the size", " 5\r\nhello\r\n0\r\n\r\n", CHUNKS_MALFORMED, ""},
        {"a size followed by a letter", "5x\r\nhello\r\n0\r\n\r\n", CHUNKS_MALFORMED, ""},
        {"a size that overflows", "100000000\r\nhello\r\n", CHUNKS_MALFORMED, ""},
        {"a size of many digits", "ffffffffffffffffffff5\r\nhello\r\n", CHUNKS_MALFORMED, ""},
        {"a size just past the largest", "80000000\r\nhello\r\n", CHUNKS_MALFORMED, ""},
        {"bare line feeds", "5\nhello\n0\n\n", CHUNKS_MALFORMED, ""},
        {"a lone carriage return", "5\rhello\r\n0\r\n\r\n", CHUNKS_MALFORMED, ""},
        {"data not followed by its line end", "5\r\nhelloXX0\r\n\r\n", CHUNKS_MALFORMED, "hello"},
        {"data longer than its size", "3\r\nhello\r\n0\r\n\r\n", CHUNKS_MALFORMED, "hel"},
        {"an endless extension", "5;" + std::string(3 * maxChunkLineLength, 'e'), CHUNKS_MALFORMED, ""},
        {"an extension too long", longLine, CHUNKS_MALFORMED, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded decoded = decode(c.body);
        EXPECT_EQ(decoded.result, c.result);
        EXPECT_EQ(decoded.data, c.data);
    }
}

TEST(ChunkedBody, ManyChunksDecodeInOrderAndAStopEndsTheLoop) {
    std::string body;
    std::string data;
    for (int i = 0; i < 20000; ++i) {
        // Sizes cycle through 1 to 17, so two-digit ones (10 and 11 in hexadecimal) occur as well.
        // Letters cycle through 26, so a pair of size and letter returns only after 442 chunks.
        const std::string piece(static_cast<size_t>(i % 17 + 1), static_cast<char>('a' + i % 26));
        char size[16];
        std::snprintf(size, sizeof size, "%x\r\n", static_cast<unsigned>(piece.size()));
        body += size + piece + "\r\n";
        data += piece;
    }
    body += "0\r\n\r\n";
    const Decoded decoded = decode(body);
    EXPECT_EQ(decoded.result, CHUNKS_COMPLETE);
    EXPECT_EQ(decoded.data, data);
    // The flag is already up when decoding begins, so the body that was complete above must now
    // end as stopped. How much data comes out is left open.
    EXPECT_EQ(decode(body, true).result, CHUNKS_STOPPED);
}

} // namespace
