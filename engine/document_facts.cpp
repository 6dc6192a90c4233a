// document_facts.cpp — parses a body once more, within the reader's limits, and reads the same
// channel and items the reader stores.
#include "engine/document_facts.h"

#include "engine/document_code_page.h"
#include "engine/feed_document_reader.h"
#include "kit/code_pages.h"

#include <tinyxml.h>
#include <windows.h>

#include <cstring>
#include <new>

namespace {

// The length of the well-formed UTF-8 sequence at `text`, 0 for an ill-formed one: overlong
// forms, surrogates and code points beyond U+10FFFF are ill-formed.
size_t sequenceLength(const unsigned char* text, size_t left) {
    const unsigned char lead = text[0];
    auto continues = [&](size_t i) { return i < left && (text[i] & 0xC0) == 0x80; };
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return continues(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!continues(1) || !continues(2) || (lead == 0xE0 && text[1] < 0xA0) || (lead == 0xED && text[1] > 0x9F))
            return 0;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!continues(1) || !continues(2) || !continues(3) || (lead == 0xF0 && text[1] < 0x90) ||
            (lead == 0xF4 && text[1] > 0x8F))
            return 0;
        return 4;
    }
    return 0;
}

// A character the conversion replaces by the default character; ASCII always has a place. An
// ill-formed sequence is no character and not counted: it is told apart as bytes that are no UTF-8.
int32_t unshownIn(const char* utf8) {
    if (!utf8)
        return 0;
    const unsigned char* text = reinterpret_cast<const unsigned char*>(utf8);
    const size_t length = std::strlen(utf8);
    int32_t unshown = 0;
    for (size_t at = 0; at < length;) {
        const size_t width = sequenceLength(text + at, length - at);
        if (width < 2) {
            at += 1;
            continue;
        }
        wchar_t wide[2];
        size_t units = 0;
        char ansi[8];
        size_t bytes = 0;
        bool lacked = false;
        if (wideFromCodePage(CP_UTF8, utf8 + at, width, wide, 2, units) == CODE_PAGE_CONVERTED &&
            codePageFromWide(CP_ACP, wide, units, ansi, sizeof ansi, bytes, &lacked) == CODE_PAGE_CONVERTED && lacked)
            ++unshown;
        at += width;
    }
    return unshown;
}

void countInvalidSequences(const char* body, DocumentFacts& facts) {
    const unsigned char* text = reinterpret_cast<const unsigned char*>(body);
    const size_t length = std::strlen(body);
    int32_t row = 1;
    size_t rowStart = 0;
    for (size_t at = 0; at < length;) {
        const size_t width = sequenceLength(text + at, length - at);
        if (width == 0) {
            // The count is bounded by the body's length, which the fetcher bounds far below overflow.
            if (facts.invalidSequences++ == 0) {
                facts.firstInvalidRow = row;
                facts.firstInvalidColumn = static_cast<int32_t>(at - rowStart + 1);
            }
            at += 1;
            continue;
        }
        if (text[at] == '\n') {
            ++row;
            rowStart = at + 1;
        }
        at += width;
    }
}

void readParsed(TiXmlDocument& document, const char* body, DocumentFacts& facts) {
    if (const TiXmlElement* root = document.RootElement())
        facts.rootName = root->Value();
    const TiXmlNode* first = document.FirstChild();
    if (const TiXmlDeclaration* declaration = first ? first->ToDeclaration() : nullptr) {
        facts.declared = true;
        facts.encoding = declaration->Encoding();
    }
    facts.utf8Mark = startsWithUtf8Mark(body);
    facts.convertsTexts = convertsTexts(document, body);
    if (facts.convertsTexts)
        countInvalidSequences(body, facts);
    // The texts the reader would convert, read as they stand in the document.
    Feed texts("", "", false);
    if (!facts.convertsTexts || !readFeedElements(document, false, nullptr, texts))
        return;
    // The counts of a hostile document stay far below overflow: each character costs a byte.
    facts.unshownCharacters = unshownIn(texts.title()) + unshownIn(texts.description());
    for (int32_t i = 0; i < texts.itemCount(); ++i) {
        const FeedItem& item = texts.itemAt(i);
        facts.unshownCharacters += unshownIn(item.title.get()) + unshownIn(item.description.get());
    }
}

} // namespace

DocumentFacts readDocumentFacts(const char* body) {
    DocumentFacts facts;
    if (!xmlWithinLimits(body, documentLimits)) {
        facts.parse = DOCUMENT_BEYOND_LIMITS;
        return facts;
    }
    try {
        TiXmlDocument document;
        document.Parse(body, nullptr, TIXML_DEFAULT_ENCODING);
        if (document.Error()) {
            facts.parse = DOCUMENT_MALFORMED;
            // A document that says UTF-8 but is not breaks where TinyXML steps over markup
            // as the rest of a sequence; the tree read up to the error holds the declaration.
            if (convertsTexts(document, body))
                countInvalidSequences(body, facts);
            facts.errorText = document.ErrorDesc();
            // TinyXML counts from 0 internally and answers 0 for a place it never set.
            if (document.ErrorRow() > 0 && document.ErrorCol() > 0) {
                facts.errorRow = document.ErrorRow();
                facts.errorColumn = document.ErrorCol();
            }
            return facts;
        }
        readParsed(document, body, facts);
    } catch (const std::bad_alloc&) {
        facts = DocumentFacts();
        facts.parse = DOCUMENT_OUT_OF_MEMORY;
    }
    return facts;
}
