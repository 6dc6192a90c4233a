// document_reader_fuzzer.cpp — the document reader on whole bodies, RSS, RDF and Atom. Beyond not
// faulting, a reading must leave a failed feed as it was, store the items TinyXML's tree holds,
// store texts that the conversion can have made, take links only from the document (or resolve
// them to web addresses), come out the same when repeated, and give a display list that matches
// the feed; every stored link that is opened names the host a browser reads in it, in the code
// page the feed gives its links.
#include "engine/display_list.h"
#include "engine/feed_document_reader.h"
#include "engine/feed_model.h"
#include "view/browser_link.h"
#include "browser_reading.h"
#include "fuzz_require.h"

#include <tinyxml.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Reads the fuzzer's bytes as a feed document and checks the result against independent evidence.
// The body is read into two identically prepared feeds, which must agree. A failed reading must
// leave the earlier values in place; a stored one is compared with TinyXML's own tree and then
// turned into a display list. Broken expectations are reported through require, so the order of
// the checks decides which one is named first.
bool sameText(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}

bool sameDocument(const Feed& a, const Feed& b) {
    // Comparing the item counts here keeps the loop below within the range of both feeds.
    if (!sameText(a.title(), b.title()) || !sameText(a.link(), b.link()) ||
        !sameText(a.description(), b.description()) || a.itemCount() != b.itemCount())
        return false;
    for (int32_t i = 0; i < a.itemCount(); ++i) {
        const FeedItem& x = a.itemAt(i);
        const FeedItem& y = b.itemAt(i);
        if (!sameText(x.title.get(), y.title.get()) || !sameText(x.link.get(), y.link.get()) ||
            !sameText(x.description.get(), y.description.get()))
            return false;
    }
    return true;
}

bool isAscii(const char* text) {
    for (; *text; ++text) {
        // Plain char may be signed, in which case bytes from 0x80 up would compare as negative
        // without the cast.
        if (static_cast<unsigned char>(*text) >= 0x80)
            return false;
    }
    return true;
}

// A stored title or description against the document's text: as it stands without conversion;
// converted, one byte per UTF-16 unit, so never longer than the UTF-8 and equal where it is ASCII.
void requireStoredText(const char* stored, const char* source, bool converted) {
    // A missing element yields a null text, which the reader stores as an empty string.
    const char* expected = source ? source : "";
    if (!converted || isAscii(expected)) {
        require(sameText(stored, expected), "a text differs from the document's");
        return;
    }
    // For example, an e with an acute accent takes two bytes in UTF-8 and one after conversion.
    // The exact byte is not checked, only the length and that something is left.
    require(std::strlen(stored) <= std::strlen(expected), "a converted text is longer than its UTF-8");
    require(*stored, "a converted text of non-ASCII characters is empty");
}

const char* fieldText(const TiXmlElement& parent, const char* name) {
    // Null when the child or its text is missing; callers have to allow for that.
    return elementText(parent.FirstChildElement(name));
}

// The relative links of Atom documents resolve against this address.
const char* const documentUrl = "http://feeds.example/dir/feed.xml";

bool startsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// A reference with a scheme of its own: letters, digits, "+-." after a letter, then a colon.
bool hasScheme(const char* reference) {
    if (!((*reference >= 'a' && *reference <= 'z') || (*reference >= 'A' && *reference <= 'Z')))
        return false;
    const char* p = reference + 1;
    while ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '+' ||
           *p == '-' || *p == '.')
        ++p;
    return *p == ':';
}

bool anyXmlBase(const TiXmlElement& element) {
    if (element.Attribute("xml:base"))
        return true;
    for (const TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (anyXmlBase(*child))
            return true;
    }
    return false;
}

// An Atom link comes from the parent's link elements or its id. A link written with a scheme is
// kept as written; a relative one under no xml:base resolves against the document's web address.
void requireAtomLink(const char* stored, const TiXmlElement& parent, const std::string& prefix, bool bases) {
    if (!*stored)
        return;
    const char* id = fieldText(parent, (prefix + "id").c_str());
    if (id && sameText(stored, id))
        return;
    bool hrefs = false;
    const std::string name = prefix + "link";
    for (const TiXmlElement* link = parent.FirstChildElement(name.c_str()); link;
         link = link->NextSiblingElement(name.c_str())) {
        const char* href = link->Attribute("href");
        if (!href)
            continue;
        hrefs = true;
        if (sameText(stored, href))
            return;
    }
    require(hrefs, "an Atom link without a link element or an id");
    // Not as written, so resolved: against a web address, which only an xml:base can change.
    require(hasScheme(stored) && (bases || startsWith(stored, "http:")),
            "an Atom link that is neither an href, the id nor resolved against a web address");
}

// Every text of an xhtml text shows in what is stored from it.
void requireXhtmlText(const char* stored, const TiXmlElement& element) {
    for (const TiXmlNode* node = element.FirstChild(); node; node = node->NextSibling()) {
        if (const TiXmlText* text = node->ToText())
            require(std::strstr(stored, text->Value()) != nullptr, "an xhtml text is missing from the stored one");
        else if (const TiXmlElement* child = node->ToElement())
            requireXhtmlText(stored, *child);
    }
}

// An Atom text against its element: text and html as the element's text, xhtml holding each of
// its texts (when unconverted), other types and absent elements empty.
void requireAtomText(const char* stored, const TiXmlElement* element, bool converted) {
    const char* type = element ? element->Attribute("type") : nullptr;
    if (!element || element->Attribute("src")) {
        require(!*stored, "a missing or linked Atom text is not empty");
    } else if (!type || sameText(type, "text") || sameText(type, "html") || startsWith(type, "text/")) {
        requireStoredText(stored, elementText(element), converted);
    } else if (sameText(type, "xhtml")) {
        if (!converted)
            requireXhtmlText(stored, *element);
    } else {
        require(!*stored, "an Atom text of another media type is not empty");
    }
}

// The root's prefix with its colon when the document is Atom 1.0, as the root binds it.
bool atomPrefix(const TiXmlDocument& document, std::string& prefix) {
    const TiXmlElement* root = document.RootElement();
    if (!root)
        return false;
    const std::string name = root->Value();
    const size_t colon = name.find(':');
    if (name.substr(colon == std::string::npos ? 0 : colon + 1) != "feed")
        return false;
    prefix = colon == std::string::npos ? "" : name.substr(0, colon + 1);
    const std::string binding = colon == std::string::npos ? "xmlns" : "xmlns:" + name.substr(0, colon);
    const char* space = root->Attribute(binding.c_str());
    return space && sameText(space, "http://www.w3.org/2005/Atom");
}

void requireMatchesAtom(const Feed& feed, const TiXmlDocument& document, const std::string& prefix, bool converted) {
    const TiXmlElement& root = *document.RootElement();
    const bool bases = anyXmlBase(root);
    requireAtomText(feed.title(), root.FirstChildElement((prefix + "title").c_str()), converted);
    requireAtomText(feed.description(), root.FirstChildElement((prefix + "subtitle").c_str()), converted);
    requireAtomLink(feed.link(), root, prefix, bases);
    const std::string entryName = prefix + "entry";
    int32_t position = 0;
    for (const TiXmlElement* entry = root.FirstChildElement(entryName.c_str()); entry;
         entry = entry->NextSiblingElement(entryName.c_str())) {
        require(position < feed.itemCount(), "fewer items stored than the document has entries");
        const FeedItem& item = feed.itemAt(position++);
        requireAtomText(item.title.get(), entry->FirstChildElement((prefix + "title").c_str()), converted);
        requireAtomLink(item.link.get(), *entry, prefix, bases);
        const TiXmlElement* summary = entry->FirstChildElement((prefix + "summary").c_str());
        const TiXmlElement* content = entry->FirstChildElement((prefix + "content").c_str());
        if (!summary && !content)
            require(!*item.description.get(), "an entry without summary and content has a description");
        else if (summary && !content)
            requireAtomText(item.description.get(), summary, converted);
    }
    require(position == feed.itemCount(), "more items stored than the document has entries");
}

// The document as TinyXML parses it, against what the reader stored from it.
void requireMatchesTree(const Feed& feed, const char* body) {
    TiXmlDocument document;
    document.Parse(body, nullptr, TIXML_DEFAULT_ENCODING);
    require(!document.Error(), "a stored document does not parse");
    const TiXmlDeclaration* declaration = document.FirstChild() ? document.FirstChild()->ToDeclaration() : nullptr;
    std::string encoding = declaration ? declaration->Encoding() : "";
    for (char& c : encoding)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    // A UTF-8 byte-order mark says UTF-8 by itself.
    const bool converted = encoding == "utf-8" || std::strncmp(body, "\xEF\xBB\xBF", 3) == 0;

    TiXmlHandle root(&document);
    const TiXmlElement* channel = root.FirstChild("rss").FirstChild("channel").ToElement();
    const TiXmlElement* holder = channel;
    if (!channel) {
        holder = root.FirstChild("rdf:RDF").ToElement();
        channel = root.FirstChild("rdf:RDF").FirstChild("channel").ToElement();
    }
    std::string prefix;
    if ((!holder || !channel) && atomPrefix(document, prefix)) {
        requireMatchesAtom(feed, document, prefix, converted);
        return;
    }
    require(holder && channel, "a stored document has none of the shapes");
    requireStoredText(feed.title(), fieldText(*channel, "title"), converted);
    requireStoredText(feed.description(), fieldText(*channel, "description"), converted);
    require(sameText(feed.link(), fieldText(*channel, "link") ? fieldText(*channel, "link") : ""),
            "the channel's link is not the document's bytes");
    int32_t position = 0;
    for (const TiXmlElement* entry = holder->FirstChildElement("item"); entry;
         entry = entry->NextSiblingElement("item")) {
        require(position < feed.itemCount(), "fewer items stored than the document holds");
        const FeedItem& item = feed.itemAt(position++);
        requireStoredText(item.title.get(), fieldText(*entry, "title"), converted);
        requireStoredText(item.description.get(), fieldText(*entry, "description"), converted);
        const char* link = fieldText(*entry, "link");
        require(sameText(item.link.get(), link ? link : ""), "an item's link is not the document's bytes");
    }
    require(position == feed.itemCount(), "more items stored than the document holds");
}

// The feed's document is lent to a feed of a list and given back.
void requireDisplayList(Feed& feed, int32_t maxItems) {
    FeedList feeds;
    auto shown = std::make_unique<Feed>("", "", true);
    shown->takeDocumentFrom(feed);
    shown->maxItems = maxItems;
    // As the update that read it leaves it.
    shown->beginUpdate();
    shown->endUpdate();
    const Feed& listed = *shown;
    feeds.append(std::move(shown));
    DisplayList lines;
    fillDisplayList(lines, feeds);
    const int32_t items = maxItems < 0 ? 0 : (maxItems < listed.itemCount() ? maxItems : listed.itemCount());
    require(lines.size() == static_cast<size_t>(items) + 1, "the display list has a wrong number of lines");
    require(lines[0].isHeader && lines[0].link == listed.link(), "the header line is not the feed's");
    for (const DisplayLine& line : lines)
        require(line.linkCodePage == listed.linkCodePage, "a line's link is not in its feed's code page");
    for (int32_t i = 0; i < items; ++i)
        require(!lines[i + 1].isHeader && lines[i + 1].title == listed.itemAt(i).title.get(),
                "an item line does not borrow its item's title");
    feed.takeDocumentFrom(feeds.at(0));
}

void requireLinksOpenAsStored(const Feed& feed) {
    const auto check = [&feed](const char* link) {
        BrowserLink out;
        if (browserLink(link, feed.linkCodePage, out))
            browser_reading::requireOpenedAsStored(out.text, link, feed.linkCodePage);
    };
    check(feed.link());
    for (int32_t i = 0; i < feed.itemCount(); ++i)
        check(feed.itemAt(i).link.get());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so that reading past the terminating zero is seen.
    std::unique_ptr<char[]> body(new char[size + 1]);
    std::memcpy(body.get(), data, size);
    body[size] = '\0';

    Feed feed("Caption", "http://feeds.example/", true);
    feed.setTitle("earlier title");
    feed.setLink("earlier link");
    feed.setDescription("earlier description");
    const DocumentOutcome outcome = readFeedDocument(feed, body.get(), documentUrl);
    require(outcome == DOC_STORED || outcome == DOC_PARSE_ERROR || outcome == DOC_INVALID_FORMAT,
            "an outcome outside the three");
    require(sameText(feed.caption(), "Caption") && sameText(feed.url(), "http://feeds.example/") && feed.enabled,
            "the reader changed the caption, url or enabled flag");

    Feed again("Caption", "http://feeds.example/", true);
    again.setTitle("earlier title");
    again.setLink("earlier link");
    again.setDescription("earlier description");
    require(readFeedDocument(again, body.get(), documentUrl) == outcome, "a second reading gives another outcome");
    require(sameDocument(feed, again), "a second reading stores something else");

    if (outcome != DOC_STORED) {
        require(sameText(feed.title(), "earlier title") && sameText(feed.link(), "earlier link") &&
                    sameText(feed.description(), "earlier description") && feed.itemCount() == 0,
                "a failed reading changed the feed");
        return 0;
    }
    requireMatchesTree(feed, body.get());
    requireLinksOpenAsStored(feed);
    requireDisplayList(feed, size > 0 ? static_cast<int32_t>(data[size - 1] % 8) - 1 : 0);
    return 0;
}
