// feed_diagnosis.h — why a feed fails, in short plain sentences: read from the response of the
// plugin's own download, the address, the reader's outcome and what TinyXML made of the body.
// Pure functions: everything is given; nothing is fetched or parsed here but the header block.
#pragma once

#include "engine/feed_fetch.h"
#include "engine/document_facts.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the header block is read up to, and how much of one field value is kept.
constexpr size_t maxHeaderBytes = 16384;
constexpr size_t maxValueBytes = 2048;

// The whole length in bytes of each value that was kept only in part (beyond maxValueBytes, or
// beyond the end of the block read), so that no part is ever taken for the whole; 0 for a value
// kept whole.
struct CutLengths {
    size_t statusLine = 0; // the status, its part, was then cut too
    size_t location = 0;
    size_t contentType = 0;
};

// Every text from the network is kept as printable(): printable ASCII only.
struct ResponseHeader {
    bool ended = false;         // a blank line ends the block, as the fetcher finds it
    bool longer = false;        // the block goes on beyond maxHeaderBytes
    std::string statusLine;     // empty when the first line is no HTTP status line
    int statusCode = 0;         // 0 without a status line
    std::string status;         // code and reason, "301 Moved Permanently"
    std::optional<std::string> location;
    std::optional<std::string> contentType;
    int64_t contentLength = -1; // -1 when absent, not a number or cut
    CutLengths cut;
    bool chunked = false;
    std::optional<std::string> retryAfter; // absent when cut too
    int64_t bodyBytes = 0;      // bytes after the blank line
};

// Reads the header block of a whole response: up to its first "\r\n\r\n", searched as the
// fetcher searches it, in the text before any zero byte.
ResponseHeader readResponseHeader(const char* response, size_t size);

struct Finding {
    const char* code; // stable, for scripts
    std::string text; // one sentence, printable ASCII
};

struct DiagnosisInput {
    const char* url = nullptr; // null for a document read from a file
    const char* answeredUrl = nullptr; // the address whose answer response holds, after redirects; url when null
    int32_t fetchResult = FETCH_OK;
    TlsFailure tlsFailure = TLS_NO_FAILURE; // the fetcher's, for FETCH_TLS_FAILED and FETCH_CERTIFICATE_REFUSED
    const char* response = "";  // a download's whole response
    size_t responseSize = 0;
    const char* body = "";      // the document's bytes, zero-terminated
    size_t bodySize = 0;
    FeedOutcome outcome = FEED_NO_DATA;
    const DocumentFacts* document = nullptr; // null when the body was not parsed
    unsigned codePage = 0;                   // the ANSI code page
};

struct Diagnosis {
    bool downloaded = false; // a response was received and its header read
    ResponseHeader header;
    std::vector<Finding> findings; // in the order a user reads them: address, answer, document
};

Diagnosis diagnoseFeed(const DiagnosisInput& input);

// Bytes from the network as printable ASCII: every byte outside 0x20-0x7e, and the backslash,
// written as \xNN, so that no control byte reaches a console and any JSON stays valid.
std::string printable(const char* text, size_t length);
