// http_response.cpp — the header block of an answer, read once, line by line.
#include "engine/http_response.h"

#include "kit/ascii_case.h"
#include "kit/bounded_format.h"

#include <cstring>

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

void trimBlanks(const char*& value, size_t& length) {
    while (length > 0 && isBlank(*value)) {
        ++value;
        --length;
    }
    while (length > 0 && isBlank(value[length - 1]))
        --length;
}

// A list of codings, comma-separated, each perhaps with parameters after ";". Calls seen(token)
// for each coding in order, token lower-cased and cut to its first 15 characters.
template <class Seen> void forEachCoding(const char* value, size_t length, Seen seen) {
    size_t at = 0;
    while (at < length) {
        size_t end = at;
        while (end < length && value[end] != ',')
            ++end;
        const char* item = value + at;
        size_t itemLength = end - at;
        const char* semicolon = static_cast<const char*>(std::memchr(item, ';', itemLength));
        if (semicolon)
            itemLength = static_cast<size_t>(semicolon - item);
        trimBlanks(item, itemLength);
        if (itemLength > 0) {
            char token[16];
            const size_t kept = itemLength < sizeof token - 1 ? itemLength : sizeof token - 1;
            for (size_t i = 0; i < kept; ++i)
                token[i] = lowerAscii(item[i]);
            token[kept] = '\0';
            seen(token, itemLength == kept);
        }
        at = end + 1;
    }
}

bool readStatusLine(const char* line, size_t length, ResponseHead& head) {
    if (length < 5 || std::memcmp(line, "HTTP/", 5) != 0)
        return false;
    size_t at = 5;
    const size_t majorStart = at;
    while (at < length && isDigit(line[at]))
        ++at;
    if (at == majorStart || at >= length || line[at] != '.')
        return false;
    const size_t minorStart = ++at;
    while (at < length && isDigit(line[at]))
        ++at;
    if (at == minorStart || at + 4 > length || line[at] != ' ' || !isDigit(line[at + 1]) || !isDigit(line[at + 2]) ||
        !isDigit(line[at + 3]))
        return false;
    const int32_t code = (line[at + 1] - '0') * 100 + (line[at + 2] - '0') * 10 + (line[at + 3] - '0');
    at += 4;
    if (at < length && line[at] != ' ')
        return false;
    if (code < 100)
        return false;
    head.statusCode = code;
    const char* reason = line + at;
    size_t reasonLength = length - at;
    trimBlanks(reason, reasonLength);
    size_t kept = 0;
    for (size_t i = 0; i < reasonLength && kept < maxReasonLength; ++i) {
        const char c = reason[i];
        head.reason[kept++] = c >= 0x20 && c <= 0x7e ? c : '?';
    }
    while (kept > 0 && head.reason[kept - 1] == ' ')
        --kept;
    head.reason[kept] = '\0';
    return true;
}

void readField(const char* line, size_t length, ResponseHead& head) {
    const char* colon = static_cast<const char*>(std::memchr(line, ':', length));
    if (!colon)
        return;
    const size_t nameLength = static_cast<size_t>(colon - line);
    const char* value = colon + 1;
    size_t valueLength = length - nameLength - 1;
    trimBlanks(value, valueLength);
    if (equalsIgnoringAsciiCase(line, nameLength, "location")) {
        if (!head.location) {
            head.location = value;
            head.locationLength = valueLength;
        }
    } else if (equalsIgnoringAsciiCase(line, nameLength, "transfer-encoding")) {
        // Repeated fields make one list; chunked counts only as the last coding.
        forEachCoding(value, valueLength, [&head](const char* token, bool whole) {
            const bool chunked = whole && std::strcmp(token, "chunked") == 0;
            const bool identity = whole && std::strcmp(token, "identity") == 0;
            // A coding after chunked, or any but these two, is one this client cannot undo.
            if (head.chunked || (!chunked && !identity))
                head.otherTransferCoding = true;
            head.chunked = chunked;
        });
    } else if (equalsIgnoringAsciiCase(line, nameLength, "content-encoding")) {
        forEachCoding(value, valueLength, [&head](const char* token, bool whole) {
            if (!(whole && std::strcmp(token, "identity") == 0))
                head.contentEncoded = true;
        });
    }
}

} // namespace

// One pass that stops at the blank line: a large body is never scanned.
ResponseHead readResponseHead(const char* response, size_t length) {
    ResponseHead head;
    bool first = true;
    size_t lineStart = 0;
    for (size_t at = 0;; ++at) {
        if (at == length || response[at] == '\0') {
            // The last line, without a line end.
            if (first)
                readStatusLine(response, at, head);
            else if (at > lineStart)
                readField(response + lineStart, at - lineStart, head);
            head.bodyOffset = length;
            return head;
        }
        if (response[at] != '\r' || at + 1 == length || response[at + 1] != '\n')
            continue;
        const size_t lineLength = at - lineStart;
        if (lineLength == 0 && !first) {
            head.ended = true;
            head.bodyOffset = at + 2;
            return head;
        }
        if (first)
            readStatusLine(response, lineLength, head);
        else
            readField(response + lineStart, lineLength, head);
        first = false;
        lineStart = at + 2;
        ++at;
    }
}

bool isRedirectStatus(int32_t statusCode) {
    return statusCode == 301 || statusCode == 302 || statusCode == 303 || statusCode == 307 || statusCode == 308;
}

// The prefix, three digits, a blank and the longest reason fit the buffer.
static_assert(sizeof " - ERROR: Server answered " + 4 + maxReasonLength <= statusTextBufferSize, "status text");

void formatStatusText(char* text, int32_t statusCode, const char* reason) {
    const char* separator = reason && *reason ? " " : "";
    formatInto(text, statusTextBufferSize, " - ERROR: Server answered %03d%s%.*s", static_cast<int>(statusCode % 1000),
               separator, static_cast<int>(maxReasonLength), reason ? reason : "");
}
