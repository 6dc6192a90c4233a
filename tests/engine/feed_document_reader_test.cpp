// Document reader: the three feed shapes, what becomes an item, Atom's texts and links, conversion
// decided by the declaration, failures that leave the feed alone, and the nesting guard in front
// of TinyXML on a worker thread.
#include "engine/feed_document_reader.h"
#include "kit/owners.h"

#include "repeated_text.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Returns the whole file as bytes. A file that cannot be opened is recorded as a failure without
// ending the test, and the caller goes on with an empty text. The reader answers that with
// DOC_PARSE_ERROR, so a test that expects a stored document stops there as well.
std::string readFile(const std::string& path) {
    std::string text;
    // Binary mode keeps line ends and high bytes as they are on disk. Text mode on Windows would
    // turn CR LF into LF and stop at a Ctrl-Z byte.
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        ADD_FAILURE() << "cannot open " << path;
        return text;
    }
    char buffer[4096];
    size_t count;
    // The count is passed on to append, so a short last block adds only the bytes read and a zero
    // byte would not cut the text.
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, count);
    std::fclose(file);
    return text;
}

std::string fixture(const char* name) {
    return readFile(std::string(SKIMLET_FIXTURES_DIR) + "/feeds/" + name);
}

std::string atomFixture(const char* name) {
    return readFile(std::string(SKIMLET_FIXTURES_DIR) + "/atom/" + name);
}

std::string sample(const char* name) {
    return readFile(std::string(SKIMLET_SAMPLES_DIR) + "/" + name);
}

// The search goes on behind the inserted text, so a replacement that itself contains the pattern
// is not replaced again. The pattern must not be empty: an empty string is found at every position
// and the loop would not end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// A feed as the worker hands it over: configured, fields of an earlier update, items cleared.
std::unique_ptr<Feed> earlierFeed() {
    auto feed = std::make_unique<Feed>("Gazette", "http://gazette.example.org/rss", true);
    feed->maxItems = 7;
    // The three texts are set so that a field overwritten with an empty string can be told from
    // one left alone. A stored document without a link must give "", not this earlier link.
    feed->setTitle("Earlier title");
    feed->setLink("http://earlier.example.org/");
    feed->setDescription("Earlier description");
    return feed;
}

// These four values come from earlierFeed and must stay in step with it. They are checked after
// stored and refused documents alike, because reading a document may replace what it says about
// the channel but not how the feed is set up.
void expectConfigurationKept(const Feed& feed) {
    EXPECT_STREQ(feed.caption(), "Gazette");
    EXPECT_STREQ(feed.url(), "http://gazette.example.org/rss");
    EXPECT_TRUE(feed.enabled);
    EXPECT_EQ(feed.maxItems, 7);
}

// For documents that are refused. The item count of zero matters as much as the texts: it shows
// that no items were added before the document was found to be bad.
void expectUnchanged(const Feed& feed) {
    expectConfigurationKept(feed);
    EXPECT_STREQ(feed.title(), "Earlier title");
    EXPECT_STREQ(feed.link(), "http://earlier.example.org/");
    EXPECT_STREQ(feed.description(), "Earlier description");
    EXPECT_EQ(feed.itemCount(), 0);
}

struct ExpectedItem {
    const char* title;
    const char* link;
    const char* description;
};

// Compares the items in document order. Titles, links and descriptions are expected as strings,
// with "" for a missing one, because EXPECT_STREQ treats a null pointer and an empty string as
// different.
void expectItems(const Feed& feed, const std::vector<ExpectedItem>& expected) {
    // The count is checked first since the loop indexes the feed by the expected list. ASSERT in a
    // helper returns from the helper alone, so the calling test carries on after it.
    ASSERT_EQ(feed.itemCount(), static_cast<int32_t>(expected.size()));
    int32_t position = 0;
    for (const auto& item : expected) {
        // The position moves on here, before the messages are built, so failures number the items
        // from one: "item 1" is itemAt(0).
        const FeedItem& actual = feed.itemAt(position++);
        EXPECT_STREQ(actual.title.get(), item.title) << "item " << position;
        EXPECT_STREQ(actual.link.get(), item.link) << "item " << position;
        EXPECT_STREQ(actual.description.get(), item.description) << "item " << position;
    }
}

// The titles of the feed's items, joined by '|'.
std::string itemTitles(const Feed& feed) {
    // A feed without items gives "", and two items titled 1 and 3 give "1|3". The separator is put
    // before each title but the first.
    std::string titles;
    for (int32_t i = 0; i < feed.itemCount(); ++i)
        titles += (i ? "|" : "") + std::string(feed.itemAt(i).title.get());
    return titles;
}

// The comparison covers the whole text, including the leading blank and dash, so a changed word or
// a dropped blank fails here.
TEST(FeedDocumentReader, StatusTexts) {
    EXPECT_STREQ(STATUS_DOWNLOAD_FAILED, " - ERROR: Unable to download data from server");
    EXPECT_STREQ(STATUS_NO_DATA, " - ERROR: Document contains no data");
    EXPECT_STREQ(STATUS_PARSE_ERROR, " - ERROR: Error parsing XML file");
    EXPECT_STREQ(STATUS_INVALID_FORMAT, " - ERROR: Invalid document format");
}

TEST(FeedDocumentReader, ReadsRssChannelAndOnlyItsItems) {
    auto feed = earlierFeed();
    // ASSERT ends the test when nothing was stored, since the checks below would then only report
    // the earlier texts one by one.
    ASSERT_EQ(readFeedDocument(*feed, fixture("rss-channel.xml").c_str()), DOC_STORED);
    expectConfigurationKept(*feed);
    EXPECT_STREQ(feed->title(), "Harbour Gazette");
    EXPECT_STREQ(feed->link(), "http://gazette.example.org/");
    EXPECT_STREQ(feed->description(), "News from the harbour district");
    // Neither the image before the items nor the textInput, atom:link and copyright after them.
    expectItems(*feed, {
        {"Ferry timetable changes", "http://gazette.example.org/ferry", "Summer sailings start a week early."},
        {"Fish market reopens", "", "The stalls are back on the quay."},
        {"Lighthouse repainted", "http://gazette.example.org/lighthouse", "Scaffolding comes down on Friday."},
    });
}

TEST(FeedDocumentReader, ReadsRdfItemsBesideTheChannel) {
    auto feed = earlierFeed();
    // The channel's own title, link and description must be found although the items are not
    // inside it, so this covers both the channel element and its siblings.
    ASSERT_EQ(readFeedDocument(*feed, fixture("rdf-channel.rdf").c_str()), DOC_STORED);
    expectConfigurationKept(*feed);
    EXPECT_STREQ(feed->title(), "Lab Notes");
    EXPECT_STREQ(feed->link(), "http://lab.example.com/");
    EXPECT_STREQ(feed->description(), "Short notes from the lab");
    expectItems(*feed, {
        {"Centrifuge calibrated", "http://lab.example.com/notes/1", "Within tolerance after the bearing swap."},
        {"Freezer alarm tested", "http://lab.example.com/notes/2", "The pager now rings the night shift."},
    });
}

TEST(FeedDocumentReader, OnlyItemAndEntryElementsAreItems) {
    const struct {
        const char* body;
        // Expected titles in the form itemTitles gives. In the second row 0, 2, 4 and 5 must be
        // missing: entry is not an item in RSS, Item differs in case and textInput is another
        // element. In the Atom row it is item that does not count.
        const char* titles;
    } cases[] = {
        {"<rss><channel><title>C</title><image><title>I</title></image></channel></rss>", ""},
        {"<rss><channel><title>C</title><entry><title>0</title></entry><item><title>1</title></item>"
         "<!-- c --><entry><title>2</title></entry><item><title>3</title></item><Item><title>4</title></Item>"
         "<textInput><title>5</title></textInput></channel></rss>",
         "1|3"},
        // In RDF the channel is a sibling of the items, and the items may come first.
        {"<rdf:RDF><item><title>1</title></item><channel><title>C</title></channel>"
         "<textinput><title>S</title></textinput><item><title>2</title></item></rdf:RDF>",
         "1|2"},
        {"<feed xmlns='http://www.w3.org/2005/Atom'><title>C</title><entry><title>1</title></entry>"
         "<item><title>0</title></item><author><name>A</name></author><entry><title>2</title></entry></feed>",
         "1|2"},
    };
    for (const auto& c : cases) {
        // Each row gets a new feed, so items stored for one row cannot turn up in the titles of
        // the next.
        auto feed = earlierFeed();
        ASSERT_EQ(readFeedDocument(*feed, c.body), DOC_STORED) << c.body;
        EXPECT_STREQ(feed->title(), "C") << c.body;
        EXPECT_EQ(itemTitles(*feed), c.titles) << c.body;
    }
}

TEST(FeedDocumentReader, OtherShapesAreInvalidFormat) {
    // Each body gets past the parser and fails on its shape, by a wrong root, a wrong namespace or
    // a missing channel. Names are matched with their case, so RSS, Feed, Channel and rdf:rdf are
    // all refused. The last body has no root element and is still a format error, while an empty
    // text is a parse error.
    const char* bodies[] = {
        "<RSS version=\"2.0\"><channel><title>T</title><item><title>i</title></item></channel></RSS>",
        // Atom 1.0 only, its namespace bound on the root to the root's own prefix.
        "<feed><title>T</title><entry><title>e</title></entry></feed>",
        "<feed version='0.3' xmlns='http://purl.org/atom/ns#'><title>T</title><entry><title>e</title></entry></feed>",
        "<feed xmlns='http://www.w3.org/2005/Atom/'><title>T</title></feed>",
        "<Feed xmlns='http://www.w3.org/2005/Atom'><title>T</title></Feed>",
        "<atom:feed xmlns='http://www.w3.org/2005/Atom'><title>T</title></atom:feed>",
        "<atom:feed xmlns:a='http://www.w3.org/2005/Atom'><a:title>T</a:title></atom:feed>",
        "<feed xmlns:atom='http://www.w3.org/2005/Atom'><title>T</title></feed>",
        "<entry xmlns='http://www.w3.org/2005/Atom'><title>T</title></entry>",
        "<html xmlns='http://www.w3.org/2005/Atom'><feed><title>T</title></feed></html>",
        "<rss version=\"2.0\"><title>T</title><item><title>i</title></item></rss>",
        "<rss><Channel><title>T</title></Channel></rss>",
        "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><item><title>i</title></item></rdf:RDF>",
        "<rdf:rdf><channel><title>T</title></channel><item><title>i</title></item></rdf:rdf>",
        "<RDF><channel><title>T</title></channel><item><title>i</title></item></RDF>",
        "<?xml version=\"1.0\"?><!-- nothing else -->",
    };
    for (const char* body : bodies) {
        auto feed = earlierFeed();
        // EXPECT is enough here, so the check that the feed was left alone also runs when the
        // outcome is wrong.
        EXPECT_EQ(readFeedDocument(*feed, body), DOC_INVALID_FORMAT) << body;
        expectUnchanged(*feed);
    }
}

// Atom documents of the shapes sites publish, read as RSS is: declared UTF-8, so converted to 1252.
TEST(FeedDocumentReaderAtom, ReadsFeedsAsSitesWriteThem) {
    // The expected texts below are written as bytes of code page 1252, such as E9 for an accented
    // e. Under another ANSI code page the conversion would rightly give other bytes.
    ASSERT_EQ(GetACP(), 1252u);
    // A hex escape takes in every hex digit that follows it, so the literal for the second blog
    // title is split before its last "e". Joined up, that letter would become part of the escape.
    const struct {
        const char* fixture;
        // ExpectedItem is reused for the channel, since a feed has the same three texts as an
        // item.
        ExpectedItem channel;
        std::vector<ExpectedItem> items;
    } cases[] = {
        // Links beside the alternate one (self, replies, enclosure, edit), html texts with their
        // markup, the summary before the content, the first of two alternates.
        {"blog.xml",
         {"Caf\xE9 Notes", "http://notes.example.org/", "Coffee &amp; <em>cake</em> in Z\xFCrich"},
         {{"Roasting <b>dark</b> beans", "http://notes.example.org/dark", "<p>Dark roasts &amp; their bitterness.</p>"},
          {"Cr\xE8me br\xFBl\xE9" "e", "http://notes.example.org/creme", "<p>Burnt sugar, <i>cold</i> cream.</p>"},
          {"Plain text over two lines", "http://notes.example.org/de/plain", "Only a summary."}}},
        // xhtml as the text of its div; content by address or as base64 has none.
        {"xhtml.xml",
         {"The Lab Log", "http://lab.example.net/", ""},
         {{"Spectrometer arrives", "http://lab.example.net/2026/spectrometer",
           "It came in three crates. Unpacked Calibrated & tested"},
          {"M\xFCnster visit", "http://lab.example.net/2026/visit", "Short."},
          {"Slides", "http://lab.example.net/2026/slides", ""},
          {"Logo", "http://lab.example.net/2026/logo", ""}}},
        // Only the names with the root's prefix are Atom's.
        {"prefixed.xml",
         {"Prefixed Press", "http://press.example.com/", "Every name carries its prefix"},
         {{"First story", "http://press.example.com/1", "One"}, {"Second story", "http://press.example.com/2", "Two"}}},
        {"no-entries.xml", {"Quiet Feed", "", ""}, {}},
        // Without an alternate link an id that is a web address is the link; others give none.
        {"without-alternate.xml",
         {"Links Elsewhere", "", ""},
         {{"Permalink in the id", "https://elsewhere.example.org/posts/1", ""},
          {"Tag id only", "", ""},
          {"Alternate without href", "", ""}}},
        // Relative links under the xml:base of the feed, the entry and the link itself.
        {"xml-base.xml",
         {"Relative Links", "http://base.example.org/blog/", ""},
         {{"Path relative", "http://base.example.org/blog/2026/12/post.html", ""},
          {"Entry base", "http://base.example.org/archive/2024/old.html?page=2#top", ""},
          {"Link base", "https://mirror.example.net/root.html", ""},
          {"Absolute", "http://other.example.com/x/../y", ""}}},
    };
    for (const auto& c : cases) {
        // The messages of expectItems name only the item, so the trace adds the fixture to each
        // failure in this round.
        SCOPED_TRACE(c.fixture);
        auto feed = earlierFeed();
        ASSERT_EQ(readFeedDocument(*feed, atomFixture(c.fixture).c_str()), DOC_STORED);
        expectConfigurationKept(*feed);
        EXPECT_STREQ(feed->title(), c.channel.title);
        EXPECT_STREQ(feed->link(), c.channel.link);
        EXPECT_STREQ(feed->description(), c.channel.description);
        expectItems(*feed, c.items);
    }
}

// The document's address is the base of relative links where no xml:base gives one; without an
// address a relative link stays as written, which no browser link opens.
TEST(FeedDocumentReaderAtom, RelativeLinksResolveAgainstTheDocumentsAddress) {
    // One link for each way of resolving: from the host's root, from the document's folder,
    // through a relative xml:base, and one that is absolute already. The entries have no titles
    // because only links are compared.
    const char* body = "<feed xmlns='http://www.w3.org/2005/Atom'><link href='/'/><entry><link href='p/1'/></entry>"
                       "<entry xml:base='../news/'><link href='2'/></entry><entry><link href='mailto:a@b.example'/>"
                       "</entry></feed>";
    const struct {
        // In the first row p/1 replaces atom.xml and gives /feeds/p/1. The base ../news/ first
        // becomes /news/, and 2 is then added to it. In the second row the query is dropped, while
        // the port and the capitals of the scheme are kept.
        const char* url;
        const char* channel;
        // With no address, or one that is not a web address, nothing is resolved. The second entry
        // then gives plain "2": a relative xml:base that has nothing to stand on is not put in
        // front of the link either.
        const char* links;
    } cases[] = {
        {"http://host.example/feeds/atom.xml", "http://host.example/",
         "http://host.example/feeds/p/1|http://host.example/news/2|mailto:a@b.example"},
        {"HTTPS://host.example:8443/a/?q=1", "HTTPS://host.example:8443/",
         "HTTPS://host.example:8443/a/p/1|HTTPS://host.example:8443/news/2|mailto:a@b.example"},
        {nullptr, "/", "p/1|2|mailto:a@b.example"},
        {"file:///c:/feeds/atom.xml", "/", "p/1|2|mailto:a@b.example"},
    };
    for (const auto& c : cases) {
        auto feed = earlierFeed();
        // The address is null in one row. GoogleTest writes a null pointer in a message as
        // "(null)", so it can be streamed here.
        ASSERT_EQ(readFeedDocument(*feed, body, c.url), DOC_STORED) << c.url;
        EXPECT_STREQ(feed->link(), c.channel) << c.url;
        std::string links;
        for (int32_t i = 0; i < feed->itemCount(); ++i)
            links += (i ? "|" : "") + std::string(feed->itemAt(i).link.get());
        EXPECT_EQ(links, c.links) << c.url;
    }
}

// Which text an entry shows: the summary, else the content, each by its type.
TEST(FeedDocumentReaderAtom, DescriptionFollowsSummaryContentAndType) {
    const struct {
        // The summary wins wherever it stands, but only if it yields text: an empty element or an
        // empty div gives way to the content. Content with a src or of a binary type yields none,
        // even when the element holds characters.
        const char* markup;
        // For xhtml the pieces of text are joined with one blank, so a, b, c, d and e come out as
        // "a b c d e" whatever elements lie between them. A CDATA section keeps its own blanks.
        const char* description;
    } cases[] = {
        {"<summary>S</summary><content>C</content>", "S"},
        {"<content>C</content><summary>S</summary>", "S"},
        {"<summary/><content>C</content>", "C"},
        {"<summary type='xhtml'><div xmlns='http://www.w3.org/1999/xhtml'/></summary><content>C</content>", "C"},
        {"<content type='html'>&lt;p&gt;P&lt;/p&gt;</content>", "<p>P</p>"},
        {"<content type='text/plain'>Plain</content>", "Plain"},
        {"<content type='xhtml'><div xmlns='http://www.w3.org/1999/xhtml'>a<b>b<i>c</i></b>d<br/>e</div></content>",
         "a b c d e"},
        {"<content type='xhtml'><div xmlns='http://www.w3.org/1999/xhtml'><![CDATA[ x ]]></div></content>", " x "},
        {"<content type='text' src='http://example.org/c'>C</content>", ""},
        {"<content type='application/octet-stream'>QUJD</content>", ""},
        {"<content type='html'><b>element first</b></content>", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        // The title is there so that the entry can be recognised in the result. It has no link or
        // id, so the expected link is empty in every row.
        const std::string body = std::string("<feed xmlns='http://www.w3.org/2005/Atom'><entry><title>T</title>") +
                                 c.markup + "</entry></feed>";
        auto feed = earlierFeed();
        ASSERT_EQ(readFeedDocument(*feed, body.c_str()), DOC_STORED) << c.markup;
        expectItems(*feed, {{"T", "", c.description}});
    }
}

TEST(FeedDocumentReader, UnparsableBodiesLeaveTheFeedAlone) {
    // This needs a variable of its own because the array below keeps only the pointer from
    // c_str(). A temporary string would be gone before the loop reads it.
    const std::string cutShort = fixture("cut-short.xml");
    // The faults are a wrong end tag, a last tag without its ">", a document cut short, an
    // attribute given twice, and texts without any element. Some have a complete title before the
    // fault, and even that must not reach the feed.
    const char* bodies[] = {
        "<rss><channel><title>T</titel></channel></rss>",
        "<rss><channel><title>T</title></channel></rss",
        cutShort.c_str(),
        "<rss><channel><item><title a=\"1\" a=\"2\">T</title></item></channel></rss>",
        " \r\n\t ",
        "",
        "no markup at all",
    };
    for (const char* body : bodies) {
        auto feed = earlierFeed();
        EXPECT_EQ(readFeedDocument(*feed, body), DOC_PARSE_ERROR) << body;
        expectUnchanged(*feed);
    }
}

// Sloppy feeds write a bare '&' ("AT&T", "?a=1&b=2"): it stays as the text has it, while the
// references XML knows are still decoded. These texts are ASCII, so either encoding gives them.
TEST(FeedDocumentReader, FieldTextsFollowTinyXmlTextRules) {
    // "@" stands for the element's name; the same markup is tried in all six fields.
    const struct {
        // Only text that comes first in the element counts: with a child element or a comment
        // before it the field is empty, and text after a child is dropped. Runs of white space
        // shrink to one blank and the ends are trimmed, except in CDATA, where references stay
        // undecoded too.
        const char* markup;
        // What is not a complete, valid reference stays letter for letter, such as &amp without
        // its semicolon or &#X26; with a capital X. 1114112 is 0x110000, one past the last Unicode
        // code point, so it is kept as written, as is a number too long for an integer.
        const char* text;
    } cases[] = {
        {"<@><![CDATA[ <b>Bold</b> &amp; more ]]></@>", " <b>Bold</b> &amp; more "},
        {"<@>Fish &amp; chips &lt;3&gt; &#65;&#x42;</@>", "Fish & chips <3> AB"},
        {"<@>  Hello \r\n   wide\t\t world \n</@>", "Hello wide world"},
        {"<@>Text <b>bold</b> tail</@>", "Text"},
        {"<@><b>Bold</b> text</@>", ""},
        {"<@><!-- note -->text</@>", ""},
        {"<@></@>", ""},
        {"<@/>", ""},
        {"", ""},
        {"<@>First</@><@>Second</@>", "First"},
        {"<@>&</@>", "&"},
        {"<@>http://x.example.org/?a=1&b=2</@>", "http://x.example.org/?a=1&b=2"},
        {"<@>AT&T news, Q&A</@>", "AT&T news, Q&A"},
        {"<@>&amp; &#38; &#x26; &#X26;</@>", "& & & &#X26;"},
        {"<@>&lt;&gt;&quot;&apos;&amp</@>", "<>\"'&amp"},
        {"<@>&unknown; &nbsp;</@>", "&unknown; &nbsp;"},
        {"<@>at the end &</@>", "at the end &"},
        {"<@>&& &&amp;&</@>", "&& &&&"},
        {"<@>&# &#; &#x; &#x4g; &#12a; &#65 &#-1;</@>", "&# &#; &#x; &#x4g; &#12a; &#65 &#-1;"},
        {"<@>&#65;&#</@>", "A&#"},
        {"<@>&#1114112; &#x110000; &#99999999999999999999;</@>", "&#1114112; &#x110000; &#99999999999999999999;"},
    };
    // Without a declaration the texts are stored as parsed, and with UTF-8 declared they also go
    // through the conversion. Running both shows that neither path changes the text rules.
    for (const char* prologue : {"", "<?xml version='1.0' encoding='UTF-8'?>"}) {
        for (const auto& c : cases) {
            // The markup is written out once for each element name, and the result goes into both
            // the channel and the item. That makes the six fields, and a row with empty markup
            // leaves all six elements out.
            std::string fields;
            for (const char* name : {"title", "link", "description"})
                fields += replaceAll(c.markup, "@", name);
            // The parentheses make the right side a std::string first. Without them the sum would
            // begin with two character pointers, which cannot be added.
            const std::string body =
                prologue + ("<rss><channel>" + fields + "<item>" + fields + "</item></channel></rss>");
            auto feed = earlierFeed();
            ASSERT_EQ(readFeedDocument(*feed, body.c_str()), DOC_STORED) << body;
            for (const char* text : {feed->title(), feed->link(), feed->description()}) {
                // A missing or empty element must be stored as an empty string, not as a null
                // pointer.
                ASSERT_NE(text, nullptr);
                EXPECT_STREQ(text, c.text) << body;
            }
            expectItems(*feed, {{c.text, c.text, c.text}});
        }
    }
}

// TinyXML decodes "&#0;" into a zero byte inside the text; the text ends there, for its readers
// and for what the feed keeps alike (the new-item check compares links byte for byte).
TEST(FeedDocumentReader, AZeroCharacterEndsTheText) {
    for (const char* prologue : {"", "<?xml version='1.0' encoding='UTF-8'?>"}) {
        // The bytes after each zero character must be gone. The title also has a UTF-8 character
        // before its zero and the description one after it, so conversion and cutting are tested
        // together.
        const std::string body = std::string(prologue) +
                                  "<rss><channel><item><title>Caf\xC3\xA9&#0;after</title><link>http://example.org/a&#0;b"
                                  "</link><description>plain text&#0;\xC3\xA9</description></item></channel></rss>";
        auto feed = earlierFeed();
        ASSERT_EQ(readFeedDocument(*feed, body.c_str()), DOC_STORED) << prologue;
        ASSERT_EQ(feed->itemCount(), 1);
        FeedItem& item = feed->itemAt(0);
        // The values are compared whole, because EXPECT_STREQ would stop at the zero byte and miss
        // text kept behind it. For the empty prologue *prologue is the terminator, so the
        // unconverted UTF-8 bytes are expected there.
        EXPECT_EQ(item.title.release(), *prologue ? "Caf\xE9" : "Caf\xC3\xA9") << prologue;
        EXPECT_EQ(item.link.release(), "http://example.org/a") << prologue;
        EXPECT_EQ(item.description.release(), "plain text") << prologue;
    }
}

// TinyXML reads with the C locale's character classes whatever locale the shell's process has
// set: under a 1252 locale the C library counts 0xA0 (a no-break space there) as white space.
TEST(FeedDocumentReader, TextsDoNotDependOnTheProcessLocale) {
    // The byte 0xA0 stands at the start, doubled in the middle and at the end, where white space
    // would be trimmed or shrunk. The encoding is not UTF-8, so the title must come back with
    // exactly these bytes.
    const char* body = "<?xml version='1.0' encoding='ISO-8859-1'?><rss><channel><title>\xA0" "a\xA0\xA0" "b\xA0</title>"
                       "</channel></rss>";
    for (const char* locale : {"C", ".1252"}) {
        // setlocale returns null when it cannot set the locale. Going on would repeat the test
        // under the old locale and prove nothing.
        ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << locale;
        auto feed = earlierFeed();
        // EXPECT does not leave the test, so a failure here still reaches the line that sets the
        // locale back.
        EXPECT_EQ(readFeedDocument(*feed, body), DOC_STORED) << locale;
        EXPECT_STREQ(feed->title(), "\xA0" "a\xA0\xA0" "b\xA0") << locale;
    }
    // The locale belongs to the whole process, so it is put back to "C", the one a C program
    // starts with, for the tests that run after this one.
    std::setlocale(LC_ALL, "C");
}

TEST(FeedDocumentReader, Utf8DeclarationOrMarkDecidesConversion) {
    ASSERT_EQ(GetACP(), 1252u) << "these cases are written for the ANSI code page 1252";
    // The euro sign shows the conversion best: its three bytes E2 82 AC become the single byte 80
    // in code page 1252. The links hold a non-ASCII character too, to show that they are left out
    // of the conversion.
    const std::string document =
        "<rss><channel><title>Caf\xC3\xA9</title><link>http://example.org/caf\xC3\xA9</link>"
        "<description>Men\xC3\xBC \xE2\x82\xAC</description><item><title>Z\xC3\xBCrich</title>"
        "<link>http://example.org/z\xC3\xBCrich</link><description>\xC3\xA0 la carte</description>"
        "</item></channel></rss>";
    const struct {
        const char* prologue;
        // The declared name must be utf-8 exactly, in any letter case: a missing hyphen or one
        // blank at either end leaves the texts unconverted. In the last row the declaration is not
        // at the start of the document, so it does not count.
        bool converted;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?>", true},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", true},
        {"<?xml version='1.0' encoding='Utf-8' standalone='yes'?>\n", true},
        {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>", true},
        {"<?xml version=\"1.0\" encoding=\"utf8\"?>", false},
        {"<?xml version=\"1.0\" encoding=\" utf-8\"?>", false},
        {"<?xml version=\"1.0\" encoding=\"utf-8 \"?>", false},
        {"<?xml version=\"1.0\" encoding=\"utf-16\"?>", false},
        {"<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>", false},
        {"<?xml version=\"1.0\"?>", false},
        {"", false},
        // A UTF-8 byte-order mark names the encoding whatever the declaration leaves out.
        {"\xEF\xBB\xBF", true},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>", true},
        {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>", true},
        {"<!-- first --><?xml version=\"1.0\" encoding=\"UTF-8\"?>", false},
    };
    for (const auto& c : cases) {
        auto feed = earlierFeed();
        ASSERT_EQ(readFeedDocument(*feed, (c.prologue + document).c_str()), DOC_STORED) << c.prologue;
        EXPECT_STREQ(feed->title(), c.converted ? "Caf\xE9" : "Caf\xC3\xA9") << c.prologue;
        EXPECT_STREQ(feed->description(), c.converted ? "Men\xFC \x80" : "Men\xC3\xBC \xE2\x82\xAC") << c.prologue;
        // Links keep the document's bytes either way.
        EXPECT_STREQ(feed->link(), "http://example.org/caf\xC3\xA9") << c.prologue;
        expectItems(*feed, {{c.converted ? "Z\xFCrich" : "Z\xC3\xBCrich", "http://example.org/z\xC3\xBCrich",
                             c.converted ? "\xE0 la carte" : "\xC3\xA0 la carte"}});
    }
}

// Links keep the document's bytes; the feed says which code page those are in, as TinyXML reads
// the document: a byte order mark first, then the first declaration, else UTF-8.
TEST(FeedDocumentReader, TheLinksCodePageIsTheDocumentsEncoding) {
    const struct {
        const char* prologue;
        // This is looser than the rule for converting texts: utf8 gives 65001 here, and a
        // declaration after a comment counts. A name that is unknown, has a blank at its end or is
        // too long gives 0, not the default for a missing declaration.
        uint32_t codePage;
    } cases[] = {
        {"", 65001},
        {"<?xml version='1.0'?>", 65001},
        {"<?xml version='1.0' encoding='UTF-8'?>", 65001},
        {"<?xml version='1.0' encoding='utf8'?>", 65001},
        {"<?xml version='1.0' encoding='ISO-8859-1'?>", 1252},
        {"<?xml version='1.0' encoding='latin1'?>", 1252},
        {"<?xml version='1.0' encoding='Windows-1251'?>", 1251},
        {"<?xml version='1.0' encoding='KOI8-R'?>", 20866},
        {"<?xml version='1.0' encoding='Shift_JIS'?>", 932},
        {"<?xml version='1.0' encoding='x-unheard-of'?>", 0},
        {"<?xml version='1.0' encoding='iso-8859-1 '?>", 0},
        {"<?xml version='1.0' encoding='windows-1252-and-then-some-more-letters'?>", 0},
        {"\xEF\xBB\xBF<?xml version='1.0' encoding='ISO-8859-1'?>", 65001},
        {"<!-- first --><?xml version='1.0' encoding='ISO-8859-1'?>", 1252},
    };
    for (const auto& c : cases) {
        auto feed = earlierFeed();
        // No row expects 12345, so the check shows that the reader sets the field each time, even
        // when the result is 0.
        feed->linkCodePage = 12345;
        const std::string body = std::string(c.prologue) + "<rss><channel><link>http://example.org/</link></channel></rss>";
        ASSERT_EQ(readFeedDocument(*feed, body.c_str()), DOC_STORED) << c.prologue;
        EXPECT_EQ(feed->linkCodePage, c.codePage) << c.prologue;
    }
    // A document that is not stored leaves the code page of the links the feed keeps.
    auto feed = earlierFeed();
    feed->linkCodePage = 1252;
    // The document breaks off inside the channel after declaring UTF-8. If the declaration were
    // acted on before the parse was known to succeed, the field would hold 65001.
    EXPECT_EQ(readFeedDocument(*feed, "<?xml version='1.0' encoding='UTF-8'?><rss><channel>"), DOC_PARSE_ERROR);
    EXPECT_EQ(feed->linkCodePage, 1252u);
}

TEST(FeedDocumentReader, Utf8ToAnsiConvertsToTheAnsiCodePage) {
    ASSERT_EQ(GetACP(), 1252u);
    // A null text gives a null result, while the empty string in the table below must give an
    // empty string.
    EXPECT_EQ(utf8ToAnsi(nullptr), nullptr);
    const struct {
        // The last row shrinks from 200000 bytes to 100000, as each character takes two bytes in
        // UTF-8 and one in code page 1252. Its length shows that a long text is converted whole.
        std::string utf8;
        std::string ansi;
    } cases[] = {
        {"", ""},
        {"plain ASCII", "plain ASCII"},
        {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xE9 \x80"},
        {"\xE2\x80\x94 \xE2\x80\x9Cquoted\xE2\x80\x9D", "\x97 \x93quoted\x94"},
        {"\xE4\xB8\xAD center", "? center"}, // not in 1252: the system's default character
        {repeat("\xC3\xA9", 100000), repeat("\xE9", 100000)},
    };
    for (const auto& c : cases) {
        auto ansi = utf8ToAnsi(c.utf8.c_str());
        // This must end the test, because building a std::string from a null pointer below is
        // undefined.
        ASSERT_NE(ansi, nullptr);
        // The message shows only the first 40 bytes, so a failure in the long row does not print
        // all of it.
        EXPECT_EQ(std::string(ansi.get()), c.ansi) << c.utf8.substr(0, 40);
    }
}

// Carries the arguments to the thread and the result back. The pointers are borrowed, and there is
// no lock: the starting thread must not read the result before it has joined the worker.
struct WorkerCall {
    Feed* feed;
    const char* body;
    DocumentOutcome outcome;
    // Set after the outcome, so true means that the outcome came from the reader and is not the
    // starting value.
    bool returned;
};

// Has the signature CreateThread asks for. The result goes back through the structure, so the
// thread's exit code carries no meaning.
DWORD WINAPI workerThread(LPVOID parameter) {
    auto* call = static_cast<WorkerCall*>(parameter);
    call->outcome = readFeedDocument(*call->feed, call->body);
    call->returned = true;
    return 0;
}

// Runs the reader on a new thread with the default stack size, as the update worker does. A stack
// overflow there would end the whole test program, not just fail the case.
DocumentOutcome readOnWorkerThread(Feed& feed, const std::string& body) {
    // This lives on the starting thread's stack and the worker writes to it, so the function must
    // not return while the worker runs.
    WorkerCall call{&feed, body.c_str(), DOC_STORED, false};
    WorkerThread thread;
    if (!thread.start(workerThread, &call)) {
        ADD_FAILURE() << "CreateThread failed: " << GetLastError();
        // A value has to be returned, but the failure recorded above already fails the test
        // whatever the caller makes of it.
        return DOC_STORED;
    }
    // Joining makes the worker's writes visible here and ends its use of the feed and the body,
    // which belong to the caller.
    thread.join();
    EXPECT_TRUE(call.returned);
    return call.outcome;
}

// Ends inside an open second item, which channelTail closes. Whatever a test puts between the two
// is therefore three levels deep, and the complete first item is there to be checked.
const std::string channelHead = "<rss><channel><title>Deep</title><link>http://deep.example.org/</link>"
                                "<item><title>Only</title><link>http://deep.example.org/1</link></item><item>";
const std::string channelTail = "</item></channel></rss>";

TEST(FeedDocumentReaderNesting, DeepBodyIsRefusedBeforeItExhaustsTheStack) {
    // Every start tag has its end tag, so the document is well formed and only its depth can be
    // the reason for refusing it.
    const std::string body = channelHead + repeat("<a>", 100000) + repeat("</a>", 100000) + channelTail;
    auto feed = earlierFeed();
    EXPECT_EQ(readOnWorkerThread(*feed, body), DOC_PARSE_ERROR);
    expectUnchanged(*feed);
}

TEST(FeedDocumentReaderNesting, DeepMarkupInsideSkippedTextIsRead) {
    // Start tags only, with no end tags. If the guard counted them as markup it would see 100000
    // open levels and refuse the document, so storing it proves that they were skipped.
    const std::string deep = repeat("<a>", 100000);
    // The places where a tag is plain text: a comment, an attribute value in either kind of
    // quotes, and a CDATA section. The closing quote or marker after the long text must be found
    // again for the rest to be read.
    const char* patterns[] = {
        "<!--@-->",
        "<extra note=\"@\"/>",
        "<extra note='@'></extra>",
        "<description><![CDATA[@]]></description>",
    };
    for (const char* pattern : patterns) {
        const std::string body = channelHead + replaceAll(pattern, "@", deep) + channelTail;
        auto feed = earlierFeed();
        ASSERT_EQ(readOnWorkerThread(*feed, body), DOC_STORED) << pattern;
        EXPECT_STREQ(feed->title(), "Deep");
        // The second item has no title or link in any of the patterns and is still counted.
        ASSERT_EQ(feed->itemCount(), 2);
        EXPECT_STREQ(feed->itemAt(0).link.get(), "http://deep.example.org/1");
    }
}

TEST(FeedDocumentReaderNesting, NestingUpToTheLimitIsRead) {
    // rss, channel and item are three levels; the rest are inside the second item.
    auto nestedTo = [](int levels) {
        // Takes off the three outer levels, so the argument is the depth of the whole document and
        // must be at least 3. With 10, seven elements are nested inside the item.
        return channelHead + repeat("<a>", levels - 3) + repeat("</a>", levels - 3) + channelTail;
    };
    auto feed = earlierFeed();
    ASSERT_EQ(readOnWorkerThread(*feed, nestedTo(maxDocumentNesting)), DOC_STORED);
    EXPECT_EQ(feed->itemCount(), 2);
    // A new feed is needed because the first now holds two items, and expectUnchanged asks for
    // none.
    feed = earlierFeed();
    // One level more is the only difference from the document stored above, so the pair fixes the
    // limit as the last depth that is accepted.
    EXPECT_EQ(readOnWorkerThread(*feed, nestedTo(maxDocumentNesting + 1)), DOC_PARSE_ERROR);
    expectUnchanged(*feed);
}

TEST(FeedDocumentReader, SampleFeedsRead) {
    ASSERT_EQ(GetACP(), 1252u);
    auto news = earlierFeed();
    ASSERT_EQ(readFeedDocument(*news, sample("news-rss.xml").c_str()), DOC_STORED);
    EXPECT_STREQ(news->title(), "Riverside Courier");
    ASSERT_EQ(news->itemCount(), 6);
    // Bytes of code page 1252 are expected here, which is why the test asks for that code page at
    // its start.
    EXPECT_STREQ(news->itemAt(0).title.get(), "Caf\xE9 ouvert \xE0 Z\xFCrich");
    for (int32_t i = 0; i < news->itemCount(); ++i)
        EXPECT_NE(news->itemAt(i).link.get()[0], '\0') << i;

    auto science = earlierFeed();
    ASSERT_EQ(readFeedDocument(*science, sample("science-rdf.xml").c_str()), DOC_STORED);
    EXPECT_STREQ(science->title(), "Fieldstone Science Digest");
    EXPECT_EQ(science->itemCount(), 4); // the textinput after them is none

    // The refused sample gets a feed of its own with the earlier texts still in it, as
    // expectUnchanged compares against those.
    auto broken = earlierFeed();
    EXPECT_EQ(readFeedDocument(*broken, sample("broken.xml").c_str()), DOC_PARSE_ERROR);
    expectUnchanged(*broken);
}

} // namespace
