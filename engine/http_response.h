// http_response.h — what a fetch reads of a server's answer: the status line and the few header
// fields that decide what the bytes after the header block are (a redirect's Location, the
// transfer and content encodings). Pure functions over the received bytes.
#pragma once

#include <cstddef>
#include <cstdint>

// The most characters of a reason phrase that are kept for a status text.
constexpr size_t maxReasonLength = 40;

struct ResponseHead {
    int32_t statusCode = 0;                 // 100-999; 0 when the first line is no status line
    char reason[maxReasonLength + 1] = {};  // printable ASCII, blanks around it dropped
    bool ended = false;                     // a blank line ends the header block
    size_t bodyOffset = 0;                  // where the body begins; the whole response when !ended
    const char* location = nullptr;         // the first Location field's value, in the response
    size_t locationLength = 0;
    bool chunked = false;                   // Transfer-Encoding ends with chunked
    bool otherTransferCoding = false;       // a transfer coding other than chunked or identity
    bool contentEncoded = false;            // a Content-Encoding other than identity
};

// Reads the response's header block: the text before any zero byte, up to the first
// "\r\n\r\n". The status line is "HTTP/" digits "." digits, a blank, three digits, and a blank
// and a reason or the line's end. Field names are matched in any letter case; a field line
// without a colon is skipped.
ResponseHead readResponseHead(const char* response, size_t length);

bool isRedirectStatus(int32_t statusCode);

// " - ERROR: Server answered 404 Not Found", the status text of a final answer that is no
// document. The result buffer must hold statusTextBufferSize bytes.
constexpr size_t statusTextBufferSize = 96;
void formatStatusText(char* text, int32_t statusCode, const char* reason);
