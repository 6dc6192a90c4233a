// feed_document_reader.cpp — reads an RSS 2.0 or RDF body into a feed with TinyXML. A body that
// would make the parser recurse too deep, or cost too much time or memory, is refused before
// TinyXML sees it; memory that runs out all the same makes the reading fail, never the process.
#include "engine/feed_document_reader.h"

#include "engine/xml_guard.h"

#include <tinyxml.h>
#include <windows.h>

#include <cstring>
#include <new>

const char* const STATUS_DOWNLOAD_FAILED = " - ERROR: Unable to download data from server";
const char* const STATUS_NO_DATA = " - ERROR: Document contains no data";
const char* const STATUS_PARSE_ERROR = " - ERROR: Error parsing XML file";
const char* const STATUS_INVALID_FORMAT = " - ERROR: Invalid document format";

namespace {

bool equalsIgnoringAsciiCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const char x = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
        const char y = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b - 'A' + 'a') : *b;
        if (x != y)
            return false;
        if (!x)
            return true;
    }
}

// The text of a field element as the feed stores it; a converted copy lives as long as this.
class FieldText {
public:
    FieldText(const TiXmlElement& parent, const char* name, bool convert)
        : text(elementText(parent.FirstChildElement(name))) {
        if (convert) {
            converted = utf8ToAnsi(text);
            text = converted.get();
        }
    }
    const char* get() const { return text; }

private:
    const char* text;
    std::unique_ptr<char[]> converted;
};

std::unique_ptr<FeedItem> readItem(const TiXmlElement& entry, bool convert) {
    auto item = std::make_unique<FeedItem>();
    item->title.set(FieldText(entry, "title", convert).get());
    item->link.set(FieldText(entry, "link", false).get());
    item->description.set(FieldText(entry, "description", convert).get());
    return item;
}

// Reads into a feed of its own, so that a failure at any point leaves the caller's feed alone.
DocumentOutcome readDocument(Feed& feed, const char* body) {
    TiXmlDocument document;
    document.Parse(body, nullptr, TIXML_DEFAULT_ENCODING);
    if (document.Error())
        return DOC_PARSE_ERROR;
    const bool convert = declaresUtf8(document);
    const FeedElements elements = findFeedElements(document);
    if (!elements.channel)
        return DOC_INVALID_FORMAT;
    TiXmlElement* channel = elements.channel;
    TiXmlElement* holder = elements.holder;

    Feed read("", "", false);
    read.setTitle(FieldText(*channel, "title", convert).get());
    read.setLink(FieldText(*channel, "link", false).get());
    read.setDescription(FieldText(*channel, "description", convert).get());
    // Every sibling after the first item is read as one, whatever its name (an RDF textinput too).
    // Each is dropped from the tree once read, so the tree and the items never peak together.
    for (TiXmlElement* entry = holder->FirstChildElement("item"); entry;) {
        read.addItem(readItem(*entry, convert));
        TiXmlElement* next = entry->NextSiblingElement();
        holder->RemoveChild(entry);
        entry = next;
    }
    feed.takeDocumentFrom(read);
    return DOC_STORED;
}

} // namespace

DocumentOutcome readFeedDocument(Feed& feed, const char* body) {
    if (!xmlWithinLimits(body, documentLimits))
        return DOC_PARSE_ERROR;
    try {
        return readDocument(feed, body);
    } catch (const std::bad_alloc&) {
        // The tree and the items read so far are gone with the unwinding.
        return DOC_PARSE_ERROR;
    }
}

bool declaresUtf8(const TiXmlDocument& document) {
    const TiXmlNode* first = document.FirstChild();
    const TiXmlDeclaration* declaration = first ? first->ToDeclaration() : nullptr;
    return declaration && equalsIgnoringAsciiCase(declaration->Encoding(), "utf-8");
}

FeedElements findFeedElements(TiXmlDocument& document) {
    TiXmlHandle root(&document);
    TiXmlElement* channel = root.FirstChild("rss").FirstChild("channel").ToElement();
    if (channel)
        return {channel, channel};
    TiXmlElement* holder = root.FirstChild("rdf:RDF").ToElement();
    channel = root.FirstChild("rdf:RDF").FirstChild("channel").ToElement();
    if (!holder || !channel)
        return {nullptr, nullptr};
    return {channel, holder};
}

std::unique_ptr<char[]> utf8ToAnsi(const char* text) {
    if (!text)
        return nullptr;
    const int length = static_cast<int>(std::strlen(text));
    const int wideLength = MultiByteToWideChar(CP_UTF8, 0, text, length, nullptr, 0);
    std::unique_ptr<wchar_t[]> wide(new wchar_t[wideLength + 1]());
    MultiByteToWideChar(CP_UTF8, 0, text, length, wide.get(), wideLength);
    const int ansiLength = WideCharToMultiByte(CP_ACP, 0, wide.get(), wideLength, nullptr, 0, nullptr, nullptr);
    std::unique_ptr<char[]> ansi(new char[ansiLength + 1]());
    WideCharToMultiByte(CP_ACP, 0, wide.get(), wideLength, ansi.get(), ansiLength, nullptr, nullptr);
    return ansi;
}

const char* elementText(const TiXmlElement* element) {
    return element ? element->GetText() : nullptr;
}
