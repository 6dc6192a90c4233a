// document_facts.h — what TinyXML makes of a feed body, read as the plugin's reader reads it: the
// parse error and where it lies, the root element, the declared encoding, and how many characters
// of the titles and descriptions the ANSI code page cannot show, and the bytes that are no UTF-8.
#pragma once

#include <cstdint>
#include <string>

enum DocumentParse {
    DOCUMENT_PARSED,
    DOCUMENT_MALFORMED,     // TinyXML reported an error
    DOCUMENT_BEYOND_LIMITS, // refused unparsed, as the reader refuses it
    DOCUMENT_OUT_OF_MEMORY,
};

struct DocumentFacts {
    DocumentParse parse = DOCUMENT_PARSED;
    std::string errorText; // TinyXML's own description
    int errorRow = 0;      // from 1; 0 when TinyXML knows no place
    int errorColumn = 0;
    std::string rootName; // of a parsed document; empty when it has no element
    bool declared = false; // the first node is an XML declaration
    std::string encoding;  // the declaration's encoding attribute
    bool utf8Mark = false;  // the body begins with a UTF-8 byte-order mark
    bool convertsTexts = false;
    int32_t unshownCharacters = 0; // of the converted titles and descriptions; they show as "?"
    // Of a document read as UTF-8, parsed or malformed: its byte sequences that are no UTF-8, and where the first
    // lies (rows from 1, columns in bytes from 1).
    int32_t invalidSequences = 0;
    int32_t firstInvalidRow = 0;
    int32_t firstInvalidColumn = 0;
};

// body is zero-terminated, as the reader sees it.
DocumentFacts readDocumentFacts(const char* body);
