// feed_document_reader.h — turns a downloaded RSS 2.0 or RDF document into a feed's channel
// fields and items, converting UTF-8 titles and descriptions to the ANSI code page.
#pragma once

#include "engine/feed_model.h"

#include <memory>

class TiXmlElement;

enum DocumentOutcome {
    DOC_STORED,
    DOC_PARSE_ERROR,
    DOC_INVALID_FORMAT,
};

// What follows a feed's caption in its title after a failed update.
extern const char* const STATUS_DOWNLOAD_FAILED; // " - ERROR: Unable to download data from server"
extern const char* const STATUS_NO_DATA;         // " - ERROR: Document contains no data"
extern const char* const STATUS_PARSE_ERROR;     // " - ERROR: Error parsing XML file"
extern const char* const STATUS_INVALID_FORMAT;  // " - ERROR: Invalid document format"

// Documents beyond these bounds are refused unparsed, as parse errors (see the reader for why).
constexpr int maxDocumentNesting = 256;
constexpr int maxElementAttributes = 256;
constexpr int maxDocumentNodes = 250000;

// Expects the feed's items to be cleared; changes the feed only when the outcome is DOC_STORED.
// Memory that runs out while reading gives DOC_PARSE_ERROR.
DocumentOutcome readFeedDocument(Feed& feed, const char* body);

// A newly allocated ANSI text, or null for null; throws std::bad_alloc when memory runs out.
std::unique_ptr<char[]> utf8ToAnsi(const char* text);

// The text of the element's first child when that is text (CDATA included), else null.
const char* elementText(const TiXmlElement* element);
