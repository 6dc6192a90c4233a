// document_reader_fuzzer.cpp — the document reader on whole bodies. Beyond not faulting, a
// reading must leave a failed feed as it was, store the items TinyXML's tree holds, store texts
// that the conversion can have made, come out the same when repeated, and give a display list
// that matches the feed; every stored link that is opened names the host a browser reads in it,
// in the code page the feed gives its links.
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

bool sameText(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}

bool sameDocument(const Feed& a, const Feed& b) {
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
        if (static_cast<unsigned char>(*text) >= 0x80)
            return false;
    }
    return true;
}

// A stored title or description against the document's text: as it stands without conversion;
// converted, one byte per UTF-16 unit, so never longer than the UTF-8 and equal where it is ASCII.
void requireStoredText(const char* stored, const char* source, bool converted) {
    const char* expected = source ? source : "";
    if (!converted || isAscii(expected)) {
        require(sameText(stored, expected), "a text differs from the document's");
        return;
    }
    require(std::strlen(stored) <= std::strlen(expected), "a converted text is longer than its UTF-8");
    require(*stored, "a converted text of non-ASCII characters is empty");
}

const char* fieldText(const TiXmlElement& parent, const char* name) {
    return elementText(parent.FirstChildElement(name));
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
    const bool converted = encoding == "utf-8";

    TiXmlHandle root(&document);
    const TiXmlElement* channel = root.FirstChild("rss").FirstChild("channel").ToElement();
    const TiXmlElement* holder = channel;
    if (!channel) {
        holder = root.FirstChild("rdf:RDF").ToElement();
        channel = root.FirstChild("rdf:RDF").FirstChild("channel").ToElement();
    }
    require(holder && channel, "a stored document has neither shape");
    requireStoredText(feed.title(), fieldText(*channel, "title"), converted);
    requireStoredText(feed.description(), fieldText(*channel, "description"), converted);
    require(sameText(feed.link(), fieldText(*channel, "link") ? fieldText(*channel, "link") : ""),
            "the channel's link is not the document's bytes");
    int32_t position = 0;
    for (const TiXmlElement* entry = holder->FirstChildElement("item"); entry; entry = entry->NextSiblingElement()) {
        require(position < feed.itemCount(), "fewer items stored than the document holds");
        const FeedItem& item = feed.itemAt(position++);
        requireStoredText(item.title.get(), fieldText(*entry, "title"), converted);
        requireStoredText(item.description.get(), fieldText(*entry, "description"), converted);
        const char* link = fieldText(*entry, "link");
        require(sameText(item.link.get(), link ? link : ""), "an item's link is not the document's bytes");
    }
    require(position == feed.itemCount(), "more items stored than the document holds");
}

void requireDisplayList(const Feed& feed, int32_t maxItems) {
    FeedList feeds;
    auto shown = std::make_unique<Feed>(feed);
    shown->setTitle(feed.title());
    shown->setLink(feed.link());
    shown->linkCodePage = feed.linkCodePage;
    shown->enabled = true;
    shown->maxItems = maxItems;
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
    const DocumentOutcome outcome = readFeedDocument(feed, body.get());
    require(outcome == DOC_STORED || outcome == DOC_PARSE_ERROR || outcome == DOC_INVALID_FORMAT,
            "an outcome outside the three");
    require(sameText(feed.caption(), "Caption") && sameText(feed.url(), "http://feeds.example/") && feed.enabled,
            "the reader changed the caption, url or enabled flag");

    Feed again("Caption", "http://feeds.example/", true);
    again.setTitle("earlier title");
    again.setLink("earlier link");
    again.setDescription("earlier description");
    require(readFeedDocument(again, body.get()) == outcome, "a second reading gives another outcome");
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
