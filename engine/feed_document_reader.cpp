// feed_document_reader.cpp — reads an RSS 2.0, RDF or Atom 1.0 body into a feed with TinyXML. A body that
// would make the parser recurse too deep, or cost too much time or memory, is refused before
// TinyXML sees it; memory that runs out all the same makes the reading fail, never the process.
#include "engine/feed_document_reader.h"

#include "engine/document_code_page.h"
#include "engine/relative_link.h"
#include "engine/xml_guard.h"
#include "kit/ascii_case.h"
#include "kit/code_pages.h"

#include <tinyxml.h>

#include <cstring>
#include <new>

const char* const STATUS_DOWNLOAD_FAILED = " - ERROR: Unable to download data from server";
const char* const STATUS_NO_DATA = " - ERROR: Document contains no data";
const char* const STATUS_PARSE_ERROR = " - ERROR: Error parsing XML file";
const char* const STATUS_INVALID_FORMAT = " - ERROR: Invalid document format";

namespace {

// The ANSI text of UTF-8 up to its first zero byte; empty where the system cannot convert it.
std::string ansiText(const char* text, size_t length) {
    std::string ansi;
    if (ansiFromUtf8(text, length, ansi) != CODE_PAGE_CONVERTED)
        ansi.clear();
    return ansi;
}

// The text node that gives an element its text (see elementText), or null.
const TiXmlText* textNodeOf(const TiXmlElement* element) {
    const TiXmlNode* child = element ? element->FirstChild() : nullptr;
    return child ? child->ToText() : nullptr;
}

std::string converted(std::string text, bool convert) {
    return convert ? ansiText(text.c_str(), text.size()) : text;
}

// An element's text as the feed stores it: up to its first zero byte, as elementText gives it,
// converted when `convert` is on; empty when absent.
std::string textOf(const TiXmlElement* element, bool convert) {
    const TiXmlText* node = textNodeOf(element);
    if (!node)
        return std::string();
    const char* text = node->Value();
    return convert ? ansiText(text, node->ValueTStr().length()) : std::string(text);
}

std::string fieldText(const TiXmlElement& parent, const char* name, bool convert) {
    return textOf(parent.FirstChildElement(name), convert);
}

std::unique_ptr<FeedItem> readRssItem(const TiXmlElement& entry, bool convert) {
    auto item = std::make_unique<FeedItem>();
    item->title.set(fieldText(entry, "title", convert));
    item->link.set(fieldText(entry, "link", false));
    item->description.set(fieldText(entry, "description", convert));
    return item;
}

// The elements named `name` among the holder's children are the items, and nothing else is (an
// RDF textinput, an atom:link or a copyright line after the items is no news). Each is dropped
// from the tree once read, so that the tree and the items never peak together.
// A stop ends the reading before the next item.
template <class ReadItem>
void readItems(TiXmlElement& holder, const char* name, Feed& read, const AbortFlag& abort, ReadItem readItem) {
    for (TiXmlElement* entry = holder.FirstChildElement(name); entry && !abort.raised();) {
        read.addItem(readItem(*entry));
        TiXmlElement* next = entry->NextSiblingElement(name);
        holder.RemoveChild(entry);
        entry = next;
    }
}

const char* const atomNamespace = "http://www.w3.org/2005/Atom";

// The names of an Atom document's elements, with the prefix its root carries.
struct AtomNames {
    std::string title, subtitle, link, id, entry, summary, content;
};

AtomNames atomNames(const std::string& prefix) {
    return {prefix + "title", prefix + "subtitle", prefix + "link", prefix + "id",
            prefix + "entry", prefix + "summary", prefix + "content"};
}

// An Atom root is a feed element whose own attributes bind its prefix (or, without one, the
// default namespace) to the Atom namespace. `prefix` receives the prefix with its colon.
bool isAtomRoot(const TiXmlElement& root, std::string& prefix) {
    const char* name = root.Value();
    const char* colon = std::strchr(name, ':');
    if (std::strcmp(colon ? colon + 1 : name, "feed") != 0)
        return false;
    prefix.assign(name, colon ? static_cast<size_t>(colon - name) + 1 : 0);
    const std::string binding = colon ? "xmlns:" + prefix.substr(0, prefix.size() - 1) : "xmlns";
    const char* space = root.Attribute(binding.c_str());
    return space && std::strcmp(space, atomNamespace) == 0;
}

// The text of an element's descendant text nodes in document order, one blank between two.
// TinyXML has trimmed each of them, so where the markup had no white space between two texts
// ("<b>Bold</b>ness") a blank appears all the same. Walked without recursion.
std::string descendantText(const TiXmlElement& element) {
    std::string text;
    const TiXmlNode* node = element.FirstChild();
    while (node) {
        if (const TiXmlText* piece = node->ToText()) {
            if (*piece->Value()) {
                if (!text.empty())
                    text += ' ';
                text += piece->Value();
            }
        }
        if (node->ToElement() && node->FirstChild()) {
            node = node->FirstChild();
            continue;
        }
        while (node != &element && !node->NextSibling())
            node = node->Parent();
        node = node == &element ? nullptr : node->NextSibling();
    }
    return text;
}

// An Atom text (title, subtitle, summary, content) as the feed stores it. Text and html are the
// element's text, as RSS keeps its texts, html with its markup; xhtml is the text of the div's
// descendants. Content given by address (src) or of another media type (base64) has no text.
std::string atomText(const TiXmlElement* element, bool convert) {
    if (!element || element->Attribute("src"))
        return std::string();
    const char* type = element->Attribute("type");
    if (!type || std::strcmp(type, "text") == 0 || std::strcmp(type, "html") == 0 ||
        std::strncmp(type, "text/", 5) == 0)
        return textOf(element, convert);
    if (std::strcmp(type, "xhtml") == 0)
        return converted(descendantText(*element), convert);
    return std::string();
}

// The address relative links of an element resolve against: its xml:base, itself resolved
// against the enclosing base. A base too long to resolve against is none, so that each entry's
// copy of it stays short.
std::string baseOf(const TiXmlElement& element, const std::string& enclosing) {
    const char* base = element.Attribute("xml:base");
    std::string resolved = base ? resolveLink(enclosing, base) : enclosing;
    return resolved.size() > maxBaseLength ? std::string() : resolved;
}

bool isAlternate(const char* rel) {
    return !rel || std::strcmp(rel, "alternate") == 0 ||
           std::strcmp(rel, "http://www.iana.org/assignments/relation/alternate") == 0;
}

// What resolving relative links may add to one document's links in all: far beyond what real
// feeds need (a few dozen bytes a link), and a bound on what one long base given to every entry
// of a feed could make of its links; links beyond it stay as written.
constexpr size_t maxResolvedBytes = 1024 * 1024;

// One Atom document's reading: its names, its base address, the conversion, and what resolving
// may still add.
struct AtomReading {
    AtomNames names;
    std::string base;
    bool convert;
    size_t resolvable;
};

std::string resolvedHref(const std::string& base, const char* href, AtomReading& reading) {
    if (base.size() > reading.resolvable)
        return href;
    std::string link = resolveLink(base, href);
    const size_t written = std::strlen(href);
    reading.resolvable -= link.size() > written ? link.size() - written : 0;
    return link;
}

// The href of the first alternate link (or link without rel), resolved. Without one, the id when
// it is a web address: Atom ids are permanent, and many a site's is the entry's page, so the link
// still opens and still tells the entry apart when new entries are announced. Else empty.
std::string atomLink(const TiXmlElement& parent, const std::string& base, AtomReading& reading) {
    const char* name = reading.names.link.c_str();
    for (const TiXmlElement* link = parent.FirstChildElement(name); link; link = link->NextSiblingElement(name)) {
        const char* href = link->Attribute("href");
        if (href && isAlternate(link->Attribute("rel")))
            return resolvedHref(baseOf(*link, base), href, reading);
    }
    const char* id = elementText(parent.FirstChildElement(reading.names.id.c_str()));
    return id && isWebAddress(id) ? std::string(id) : std::string();
}

std::unique_ptr<FeedItem> readAtomEntry(const TiXmlElement& entry, AtomReading& reading) {
    const AtomNames& names = reading.names;
    auto item = std::make_unique<FeedItem>();
    item->title.set(atomText(entry.FirstChildElement(names.title.c_str()), reading.convert));
    item->link.set(atomLink(entry, baseOf(entry, reading.base), reading));
    std::string description = atomText(entry.FirstChildElement(names.summary.c_str()), reading.convert);
    if (description.empty())
        description = atomText(entry.FirstChildElement(names.content.c_str()), reading.convert);
    item->description.set(std::move(description));
    return item;
}

void readAtom(TiXmlElement& root, const std::string& prefix, bool convert, const char* documentUrl, Feed& read,
              const AbortFlag& abort) {
    AtomReading reading = {atomNames(prefix), baseOf(root, documentUrl ? documentUrl : ""), convert, maxResolvedBytes};
    const AtomNames& names = reading.names;
    read.setTitle(atomText(root.FirstChildElement(names.title.c_str()), convert).c_str());
    read.setLink(atomLink(root, reading.base, reading).c_str());
    read.setDescription(atomText(root.FirstChildElement(names.subtitle.c_str()), convert).c_str());
    readItems(root, names.entry.c_str(), read, abort, [&](const TiXmlElement& entry) { return readAtomEntry(entry, reading); });
}

// The rss root's channel, which holds the items too, or the rdf:RDF root and its channel.
bool findRssElements(TiXmlDocument& document, TiXmlElement*& channel, TiXmlElement*& holder) {
    TiXmlHandle root(&document);
    channel = root.FirstChild("rss").FirstChild("channel").ToElement();
    holder = channel;
    if (channel)
        return true;
    holder = root.FirstChild("rdf:RDF").ToElement();
    channel = root.FirstChild("rdf:RDF").FirstChild("channel").ToElement();
    return holder && channel;
}

// Reads into a feed of its own, so that a failure at any point leaves the caller's feed alone.
DocumentOutcome readDocument(Feed& feed, const char* body, const char* documentUrl, const AbortFlag& abort) {
    TiXmlDocument document;
    document.Parse(body, nullptr, TIXML_DEFAULT_ENCODING);
    if (document.Error())
        return DOC_PARSE_ERROR;
    Feed read("", "", false);
    // A stop seen between two items leaves the document unread.
    if (!readFeedElements(document, convertsTexts(document, body), documentUrl, read, abort))
        return DOC_INVALID_FORMAT;
    if (abort.raised())
        return DOC_PARSE_ERROR;
    read.linkCodePage = documentCodePage(document, body);
    feed.takeDocumentFrom(read);
    return DOC_STORED;
}

} // namespace

DocumentOutcome readFeedDocument(Feed& feed, const char* body, const char* documentUrl, const AbortFlag& abort) {
    // TinyXML's parse cannot be stopped once begun (the bounds keep it under half a second).
    if (!xmlWithinLimits(body, documentLimits) || abort.raised())
        return DOC_PARSE_ERROR;
    try {
        return readDocument(feed, body, documentUrl, abort);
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

bool convertsTexts(const TiXmlDocument& document, const char* body) {
    return startsWithUtf8Mark(body) || declaresUtf8(document);
}

bool readFeedElements(TiXmlDocument& document, bool convert, const char* documentUrl, Feed& read,
                      const AbortFlag& abort) {
    TiXmlElement* channel;
    TiXmlElement* holder;
    if (findRssElements(document, channel, holder)) {
        read.setTitle(fieldText(*channel, "title", convert).c_str());
        read.setLink(fieldText(*channel, "link", false).c_str());
        read.setDescription(fieldText(*channel, "description", convert).c_str());
        readItems(*holder, "item", read, abort, [convert](const TiXmlElement& item) { return readRssItem(item, convert); });
        return true;
    }
    std::string prefix;
    TiXmlElement* root = document.RootElement();
    if (!root || !isAtomRoot(*root, prefix))
        return false;
    readAtom(*root, prefix, convert, documentUrl, read, abort);
    return true;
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
