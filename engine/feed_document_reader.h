// feed_document_reader.h — turns a downloaded RSS 2.0, RDF or Atom 1.0 document into a feed's
// channel fields and items, converting UTF-8 titles and descriptions to the ANSI code page.
#pragma once

#include "engine/abort_flag.h"
#include "engine/feed_model.h"
#include "engine/xml_guard.h"

#include <memory>

class TiXmlDocument;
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

// Documents beyond these bounds are refused unparsed, as parse errors. The parser recurses once
// per level; it compares each attribute of an element with every earlier one; its tree costs
// about 150 bytes a node. Real feeds stay far below each bound: a few levels, at most a few dozen
// namespace declarations on the root, and 25 bytes or more of document per node even in podcast
// feeds of many MB (element, text and attributes of short fields), so that a document at the
// response limit holds fewer nodes than allowed here.
constexpr int maxDocumentNesting = 256;
constexpr int maxElementAttributes = 256;
constexpr int maxDocumentNodes = 250000;
constexpr XmlLimits documentLimits = {maxDocumentNesting, maxElementAttributes, maxDocumentNodes};

// Expects the feed's items to be cleared; changes the feed only when the outcome is DOC_STORED.
// Memory that runs out while reading gives DOC_PARSE_ERROR, and so does an abort seen before the
// parse or between two items (the caller that raised it knows why). The document's address, when
// known, is the base of relative Atom links.
DocumentOutcome readFeedDocument(Feed& feed, const char* body, const char* documentUrl = nullptr,
                                 const AbortFlag& abort = AbortFlag::never());

// Only a declaration as the very first node, of the encoding "utf-8" in any letter case, says
// that titles and descriptions are UTF-8 to be converted.
bool declaresUtf8(const TiXmlDocument& document);

// Titles and descriptions are UTF-8 to be converted when the document declares utf-8, or when
// the body begins with a UTF-8 byte-order mark: the mark names the encoding by itself, and a
// declaration without an encoding adds nothing to it.
bool convertsTexts(const TiXmlDocument& document, const char* body);

// Stores the channel fields and the items of a parsed document into `read`, converting titles
// and descriptions when `convert` is on: the rss root's channel and its items, the rdf:RDF root's
// channel and the items beside it, or the Atom feed root and its entries. False, with `read`
// untouched, for a document of none of these shapes. The items' elements leave the tree as they
// are read.
// A stop ends the reading of items before the next one.
bool readFeedElements(TiXmlDocument& document, bool convert, const char* documentUrl, Feed& read,
                      const AbortFlag& abort = AbortFlag::never());

// A newly allocated ANSI text, or null for null; throws std::bad_alloc when memory runs out.
std::unique_ptr<char[]> utf8ToAnsi(const char* text);

// The text of the element's first child when that is text (CDATA included), else null.
const char* elementText(const TiXmlElement* element);
