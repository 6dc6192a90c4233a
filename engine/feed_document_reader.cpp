// feed_document_reader.cpp — reads an RSS 2.0 or RDF body into a feed with TinyXML. A body that
// would make the parser recurse too deep, or cost too much time or memory, is refused before
// TinyXML sees it; memory that runs out all the same makes the reading fail, never the process.
#include "engine/feed_document_reader.h"

#include "engine/ascii_case.h"
#include "engine/document_code_page.h"
#include "engine/xml_guard.h"

#include <tinyxml.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <new>

const char* const STATUS_DOWNLOAD_FAILED = " - ERROR: Unable to download data from server";
const char* const STATUS_NO_DATA = " - ERROR: Document contains no data";
const char* const STATUS_PARSE_ERROR = " - ERROR: Error parsing XML file";
const char* const STATUS_INVALID_FORMAT = " - ERROR: Invalid document format";

namespace {

// The ANSI byte of every UTF-16 unit but the surrogates, when the ANSI code page has one byte a
// character. There each unit converts on its own, best fits and the default character included,
// so a text converts by lookups with the system's own answers, asked once on first use.
struct AnsiTable {
    unsigned char of[0x10000];
    bool keepsAscii; // as every ANSI code page does; ASCII then copies four bytes at a time
};

// In blocks on the stack, the block of the surrogates left out. False for a code page that gives
// any unit more than one byte (a double-byte one, or UTF-8): the system converts every text there.
bool fillAnsiTable(AnsiTable& table) {
    constexpr int block = 0x800;
    for (int first = 0; first < 0x10000; first += block) {
        if (first == 0xD800)
            continue;
        wchar_t units[block];
        char bytes[block];
        for (int i = 0; i < block; ++i)
            units[i] = static_cast<wchar_t>(first + i);
        if (WideCharToMultiByte(CP_ACP, 0, units, block, bytes, block, nullptr, nullptr) != block)
            return false;
        for (int i = 0; i < block; ++i)
            table.of[first + i] = static_cast<unsigned char>(bytes[i]);
    }
    table.keepsAscii = true;
    for (int unit = 0; unit < 0x80; ++unit)
        table.keepsAscii = table.keepsAscii && table.of[unit] == unit;
    return true;
}

// Null for a code page of more bytes a character.
const AnsiTable* ansiTable() {
    static AnsiTable table;
    static const bool usable = fillAnsiTable(table);
    return usable ? &table : nullptr;
}

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Whether four bytes are all ASCII and none of them is zero.
bool plainAscii(const unsigned char* in) {
    uint32_t word;
    std::memcpy(&word, in, sizeof word);
    return ((word | (word - 0x01010101u)) & 0x80808080u) == 0;
}

// Well-formed UTF-8 of at most three bytes a character, up to the first zero byte or `length`,
// converted by the table into `out`, which has room for `length` bytes; the count written in
// `written`. False for anything else (an ill-formed sequence, a character beyond U+FFFF), which
// the system converts instead.
bool convertByTable(const unsigned char* in, size_t length, const AnsiTable& table, char* out, size_t& written) {
    const unsigned char* end = in + length;
    char* const start = out;
    const bool keepsAscii = table.keepsAscii;
    for (;;) {
        while (keepsAscii && end - in >= 4 && plainAscii(in)) {
            std::memcpy(out, in, 4);
            in += 4;
            out += 4;
        }
        if (in == end || !*in)
            break;
        const unsigned char lead = *in;
        unsigned unit;
        if (lead < 0x80) {
            unit = lead;
            in += 1;
        } else if (lead >= 0xC2 && lead <= 0xDF && end - in >= 2 && isContinuation(in[1])) {
            unit = (lead & 0x1Fu) << 6 | (in[1] & 0x3Fu);
            in += 2;
        } else if (lead >= 0xE0 && lead <= 0xEF && end - in >= 3 && isContinuation(in[1]) && isContinuation(in[2])) {
            unit = (lead & 0x0Fu) << 12 | (in[1] & 0x3Fu) << 6 | (in[2] & 0x3Fu);
            // Overlong forms and surrogates are ill-formed.
            if (unit < 0x800 || (unit >= 0xD800 && unit <= 0xDFFF))
                return false;
            in += 3;
        } else {
            return false;
        }
        *out++ = static_cast<char>(table.of[unit]);
    }
    written = static_cast<size_t>(out - start);
    return true;
}

std::string convertBySystem(const char* text) {
    const int length = static_cast<int>(std::strlen(text));
    const int wideLength = MultiByteToWideChar(CP_UTF8, 0, text, length, nullptr, 0);
    std::unique_ptr<wchar_t[]> wide(new wchar_t[wideLength + 1]());
    MultiByteToWideChar(CP_UTF8, 0, text, length, wide.get(), wideLength);
    const int ansiLength = WideCharToMultiByte(CP_ACP, 0, wide.get(), wideLength, nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<size_t>(ansiLength), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.get(), wideLength, &ansi[0], ansiLength, nullptr, nullptr);
    return ansi;
}

// The ANSI text of zero-terminated UTF-8 that holds no zero byte before `length`, if as many.
std::string ansiText(const char* text, size_t length) {
    if (const AnsiTable* table = ansiTable()) {
        // One byte a character: never longer than the UTF-8.
        std::string ansi(length, '\0');
        size_t written = 0;
        if (convertByTable(reinterpret_cast<const unsigned char*>(text), length, *table, &ansi[0], written)) {
            ansi.resize(written);
            return ansi;
        }
    }
    return convertBySystem(text);
}

// The text node that gives an element its text (see elementText), or null.
const TiXmlText* textNodeOf(const TiXmlElement* element) {
    const TiXmlNode* child = element ? element->FirstChild() : nullptr;
    return child ? child->ToText() : nullptr;
}

// A field element's text as the feed stores it: up to its first zero byte, as elementText gives
// it, converted when `convert` is on; empty when absent.
std::string fieldText(const TiXmlElement& parent, const char* name, bool convert) {
    const TiXmlText* node = textNodeOf(parent.FirstChildElement(name));
    if (!node)
        return std::string();
    const char* text = node->Value();
    return convert ? ansiText(text, node->ValueTStr().length()) : std::string(text);
}

std::unique_ptr<FeedItem> readItem(const TiXmlElement& entry, bool convert) {
    auto item = std::make_unique<FeedItem>();
    item->title.set(fieldText(entry, "title", convert));
    item->link.set(fieldText(entry, "link", false));
    item->description.set(fieldText(entry, "description", convert));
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
    read.setTitle(fieldText(*channel, "title", convert).c_str());
    read.setLink(fieldText(*channel, "link", false).c_str());
    read.linkCodePage = documentCodePage(document, body);
    read.setDescription(fieldText(*channel, "description", convert).c_str());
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
    const std::string ansi = ansiText(text, std::strlen(text));
    std::unique_ptr<char[]> copy(new char[ansi.size() + 1]);
    std::memcpy(copy.get(), ansi.c_str(), ansi.size() + 1);
    return copy;
}

const char* elementText(const TiXmlElement* element) {
    const TiXmlText* node = textNodeOf(element);
    return node ? node->Value() : nullptr;
}
