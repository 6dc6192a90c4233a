// chunked_body.cpp — the chunked decoder. The write position never passes the read position:
// every chunk's data follows its own size line, so moving it forward overwrites only what has
// been read.
#include "engine/chunked_body.h"

#include "kit/hex_digit.h"

#include <cstring>

namespace {

// Sizes are read no further than this, so the arithmetic cannot overflow; any body is far shorter.
constexpr size_t maxChunkSize = 0x7fffffff;

// Where the CRLF that ends the line beginning at at lies; a line holds at most
// maxChunkLineLength bytes, its CRLF included.
enum LineEnd { LINE_FOUND, LINE_CUT_SHORT, LINE_TOO_LONG };
LineEnd findLineEnd(const char* body, size_t length, size_t at, size_t* end) {
    const size_t left = length - at;
    const size_t window = left < maxChunkLineLength ? left : maxChunkLineLength;
    const char* line = body + at;
    for (size_t i = 0; i + 1 < window; ++i) {
        if (line[i] == '\r' && line[i + 1] == '\n') {
            *end = at + i;
            return LINE_FOUND;
        }
    }
    return left <= maxChunkLineLength ? LINE_CUT_SHORT : LINE_TOO_LONG;
}

} // namespace

ChunkedResult decodeChunked(char* body, size_t length, size_t* decodedLength, const std::atomic<bool>& stop) {
    size_t read = 0;
    size_t written = 0;
    *decodedLength = 0;
    for (;;) {
        if (stop)
            return CHUNKS_STOPPED;
        // The size: hexadecimal digits, then blanks or an extension after ";" up to the CRLF.
        size_t size = 0;
        size_t at = read;
        while (at < length && hexDigitValue(body[at]) >= 0) {
            if (size > maxChunkSize / 16)
                return CHUNKS_MALFORMED;
            size = size * 16 + static_cast<size_t>(hexDigitValue(body[at]));
            ++at;
        }
        if (at == length)
            return CHUNKS_CUT_SHORT;
        if (at == read || (body[at] != ' ' && body[at] != '\t' && body[at] != ';' && body[at] != '\r'))
            return CHUNKS_MALFORMED;
        size_t lineEnd = 0;
        switch (findLineEnd(body, length, read, &lineEnd)) {
        case LINE_FOUND: break;
        case LINE_CUT_SHORT: return CHUNKS_CUT_SHORT;
        case LINE_TOO_LONG: return CHUNKS_MALFORMED;
        }
        while (at < lineEnd && (body[at] == ' ' || body[at] == '\t'))
            ++at;
        if (at < lineEnd && body[at] != ';')
            return CHUNKS_MALFORMED;
        read = lineEnd + 2;
        if (size == 0)
            break;
        const size_t available = length - read;
        if (size > available) {
            std::memmove(body + written, body + read, available);
            *decodedLength = written + available;
            return CHUNKS_CUT_SHORT;
        }
        std::memmove(body + written, body + read, size);
        written += size;
        *decodedLength = written;
        read += size;
        if (length - read < 2)
            return CHUNKS_CUT_SHORT;
        if (body[read] != '\r' || body[read + 1] != '\n')
            return CHUNKS_MALFORMED;
        read += 2;
    }
    // Trailer fields after the last chunk say nothing this client uses.
    *decodedLength = written;
    return CHUNKS_COMPLETE;
}
