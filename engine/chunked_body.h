// chunked_body.h — undoes "Transfer-Encoding: chunked" in place: the chunks' data moved together
// at the start of the body, sizes, extensions and trailers dropped. Bounded by the body it is
// given, linear in its length, and stoppable between chunks.
#pragma once

#include <atomic>
#include <cstddef>

enum ChunkedResult {
    CHUNKS_COMPLETE,  // the last chunk (size 0) was read
    CHUNKS_CUT_SHORT, // the body ended inside a chunk or before the last one: the data so far is kept
    CHUNKS_MALFORMED, // a size that is no hexadecimal number or too large, a line too long, data not followed by CRLF
    CHUNKS_STOPPED,   // stop was set
};

// The longest chunk size line (size, extensions and all) that is read.
constexpr size_t maxChunkLineLength = 4096;

// Decodes body[0, length) in place; *decodedLength is the data's length (never more than
// length), also when the result is not CHUNKS_COMPLETE. The data is not zero-terminated here.
ChunkedResult decodeChunked(char* body, size_t length, size_t* decodedLength, const std::atomic<bool>& stop);
