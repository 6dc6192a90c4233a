// document_facts.cpp — parses a body once more, within the reader's limits, and reads the same
// channel and items the reader stores.
#include "engine/document_facts.h"

#include "engine/feed_document_reader.h"

#include <tinyxml.h>
#include <windows.h>

#include <cstring>
#include <new>

namespace {

// A character the conversion replaces by the default character; ASCII always has a place.
int32_t unshownIn(const char* utf8) {
    if (!utf8)
        return 0;
    const int length = static_cast<int>(std::strlen(utf8));
    const int units = MultiByteToWideChar(CP_UTF8, 0, utf8, length, nullptr, 0);
    if (units <= 0)
        return 0;
    std::wstring wide(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, length, &wide[0], units);
    int32_t unshown = 0;
    for (int i = 0; i < units;) {
        const int width = IS_HIGH_SURROGATE(wide[i]) && i + 1 < units && IS_LOW_SURROGATE(wide[i + 1]) ? 2 : 1;
        if (wide[i] >= 0x80) {
            char ansi[8];
            BOOL usedDefault = FALSE;
            WideCharToMultiByte(CP_ACP, 0, &wide[i], width, ansi, sizeof ansi, nullptr, &usedDefault);
            if (usedDefault)
                ++unshown;
        }
        i += width;
    }
    return unshown;
}

void readParsed(TiXmlDocument& document, DocumentFacts& facts) {
    if (const TiXmlElement* root = document.RootElement())
        facts.rootName = root->Value();
    const TiXmlNode* first = document.FirstChild();
    if (const TiXmlDeclaration* declaration = first ? first->ToDeclaration() : nullptr) {
        facts.declared = true;
        facts.encoding = declaration->Encoding();
    }
    facts.convertsTexts = declaresUtf8(document);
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
            facts.errorText = document.ErrorDesc();
            // TinyXML counts from 0 internally and answers 0 for a place it never set.
            if (document.ErrorRow() > 0 && document.ErrorCol() > 0) {
                facts.errorRow = document.ErrorRow();
                facts.errorColumn = document.ErrorCol();
            }
            return facts;
        }
        readParsed(document, facts);
    } catch (const std::bad_alloc&) {
        facts = DocumentFacts();
        facts.parse = DOCUMENT_OUT_OF_MEMORY;
    }
    return facts;
}
