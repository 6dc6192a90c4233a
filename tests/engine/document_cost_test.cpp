// What reading a document may cost: the heap of one update step stays within its budget for the
// worst bodies at the response limit, and memory that runs out while a document is read gives a
// parse error that leaves the feed alone and leaks nothing. Measured with the program's own
// operator new, which counts every allocation and can be told to fail.
#include "engine/feed_document_reader.h"
#include "engine/http_fetcher.h"
#include "engine/link_index.h"

#include "repeated_text.h"
#include "tests/support/heap_counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One update step may hold at most this much heap, the response storage included, and the items
// that the feed keeps on show while the next document is read.
constexpr long stepBudget = 72L * 1024 * 1024;

const char utf8Head[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss version=\"2.0\"><channel><title>Cost</title>";
const char tail[] = "</channel></rss>";

// The most a body can be: the response limit less the shortest header block.
constexpr size_t largestBody = HttpFetcher::responseLimit - 4;

// The nodes of utf8Head: declaration, rss and its attribute, channel, title and its text.
constexpr int utf8HeadNodes = 6;

// `head`, then `unit` as often as the node bound and the size allow, then a comment that fills
// the body up to the response limit; `unitNodes` is what one unit adds to the tree.
std::string atTheLimit(const std::string& head, int headNodes, const std::string& unit, int unitNodes,
                       const std::string& close = "") {
    ++headNodes; // the comment
    const std::string end = close + tail;
    const size_t byNodes = static_cast<size_t>((maxDocumentNodes - headNodes) / unitNodes);
    const size_t bySize = (largestBody - head.size() - end.size() - 7) / unit.size();
    std::string body = head + repeat(unit, static_cast<int>(std::min(byNodes, bySize))) + "<!--";
    body.append(largestBody - body.size() - 3 - end.size(), 'c');
    return body + "-->" + end;
}

std::string attributeUnit() {
    std::string unit = "<item";
    for (int i = 0; i < maxElementAttributes; ++i)
        unit += " a" + std::to_string(i) + "=''";
    return unit + "/>";
}

std::string longText(const std::string& piece) {
    std::string body = std::string(utf8Head) + "<item><title>";
    const std::string closing = std::string("</title></item>") + tail;
    body += repeat(piece, static_cast<int>((largestBody - body.size() - closing.size()) / piece.size()));
    return body + closing;
}

std::string uniqueLinks() {
    std::string body = utf8Head;
    const std::string filler(400, 'x');
    for (int i = 0; body.size() < largestBody - 1000; ++i)
        body += "<item><link>http://example.org/" + filler + std::to_string(i) + "</link></item>";
    return body + tail;
}

// Every entry's link relative to one long base on the root, as many entries as the node bound
// allows: resolved in full, each link would be as long as the base.
std::string atomUnderALongBase() {
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><feed xmlns=\"http://www.w3.org/2005/Atom\" "
                             "xml:base=\"http://example.org/" + std::string(2000, 'b') + "/\"><title>Cost</title>";
    const int headNodes = 6; // declaration, feed and its two attributes, title and its text
    return head + repeat("<entry><link href='x'/></entry>", (maxDocumentNodes - headNodes) / 3) + "</feed>";
}

struct StepCost {
    DocumentOutcome outcome;
    long heapBytes; // the step's peak above what was live before its feed had items
};

// The heap of one step as the worker runs it, on a feed whose items came from the same body: the
// items the feed keeps and the index over their links, the document read into a feed of its own,
// the search for new links.
StepCost measureStep(const std::string& body) {
    const long baseline = heapCount().liveBytes;
    restartHeapPeak();
    Feed feed("Cost", "http://127.0.0.1/cost.xml", true);
    if (readFeedDocument(feed, body.c_str()) != DOC_STORED)
        return {DOC_PARSE_ERROR, 0};
    LinkIndex previousLinks;
    if (!previousLinks.indexLinksOf(feed, AbortFlag::never()))
        return {DOC_PARSE_ERROR, 0};
    Feed parsed("", "", true);
    const DocumentOutcome outcome = readFeedDocument(parsed, body.c_str());
    std::vector<int32_t> newItems;
    for (int32_t i = 0; i < parsed.itemCount(); ++i) {
        if (!previousLinks.contains(parsed.itemAt(i).link.get()))
            newItems.push_back(i);
    }
    return {outcome, heapCount().peakBytes - baseline};
}

TEST(DocumentCost, OneStepStaysWithinItsBudgetWhateverTheBody) {
    const struct {
        const char* name;
        std::string body;
    } cases[] = {
        {"tiny elements", atTheLimit(std::string(utf8Head) + "<item/>", utf8HeadNodes + 1, "<a/>", 1)},
        {"many attributes", atTheLimit(utf8Head, utf8HeadNodes, attributeUnit(), 1 + maxElementAttributes)},
        {"many texts", atTheLimit(std::string(utf8Head) + "<item>", utf8HeadNodes + 1, "x<a/>", 2, "</item>")},
        {"items with texts",
         atTheLimit(utf8Head, utf8HeadNodes, "<item><title>t</title><link>l</link><description>d</description></item>", 7)},
        {"one long text", longText("caf\xC3\xA9 ")},
        {"entities", longText("&#233;&amp;")},
        {"long links", uniqueLinks()},
        {"one long base", atomUnderALongBase()},
    };
    // The response storage is the fetcher's: it never grows beyond the limit and its zero byte.
    const long responseStorage = HttpFetcher::responseLimit + 1L;
    for (const auto& c : cases) {
        ASSERT_LE(c.body.size(), largestBody) << c.name;
        const StepCost cost = measureStep(c.body);
        EXPECT_EQ(cost.outcome, DOC_STORED) << c.name << ": the worst case must be read to count";
        const long total = responseStorage + cost.heapBytes;
        EXPECT_LE(total, stepBudget) << c.name;
        std::printf("%-18s body %5.2f MB, step peak %5.2f MB\n", c.name, c.body.size() / 1048576.0,
                    total / 1048576.0);
    }
}

TEST(DocumentCost, BodiesBeyondTheBoundsAreRefusedUnread) {
    const std::string head = std::string(utf8Head) + "<item>";
    const std::string closing = std::string("</item>") + tail;
    // 40,000 attributes on one element: TinyXML compares each with every earlier one.
    std::string attributes = "<item";
    for (int i = 0; i < 40000; ++i)
        attributes += " a" + std::to_string(i) + "=''";
    attributes += "/>";
    const struct {
        const char* name;
        std::string body;
        DocumentOutcome outcome;
    } cases[] = {
        {"40,000 attributes", std::string(utf8Head) + attributes + tail, DOC_PARSE_ERROR},
        {"nodes at the bound", head + repeat("<a/>", maxDocumentNodes - utf8HeadNodes - 1) + closing, DOC_STORED},
        {"nodes beyond", head + repeat("<a/>", maxDocumentNodes - utf8HeadNodes) + closing, DOC_PARSE_ERROR},
    };
    for (const auto& c : cases) {
        Feed feed("Cost", "", true);
        EXPECT_EQ(readFeedDocument(feed, c.body.c_str()), c.outcome) << c.name;
    }
}

std::string smallFeed() {
    return std::string(utf8Head) +
           "<link>http://example.org/</link><description>Caf\xC3\xA9 news, long enough to need its own storage"
           "</description><item x='1' y='2'><title>Caf\xC3\xA9 ouvert \xC3\xA0 Z\xC3\xBCrich, all week long</title>"
           "<link>http://example.org/news/a-link-longer-than-fifteen</link><description><![CDATA[<p>Soon</p>]]>"
           "</description></item><item><title>Second</title><!-- note --></item>" + tail;
}

void expectUntouched(const Feed& feed) {
    EXPECT_STREQ(feed.title(), "Earlier title");
    EXPECT_STREQ(feed.link(), "http://earlier.example.org/");
    EXPECT_STREQ(feed.description(), "Earlier description");
    EXPECT_EQ(feed.itemCount(), 0);
}

// Every allocation of a reading in turn is the first to fail.
TEST(DocumentCost, ExhaustionAtAnyAllocationIsAParseErrorThatLeaksNothing) {
    const std::string body = smallFeed();
    long allocationsOfARead;
    {
        Feed feed("Cost", "", true);
        const long before = heapCount().allocations;
        ASSERT_EQ(readFeedDocument(feed, body.c_str()), DOC_STORED);
        allocationsOfARead = heapCount().allocations - before;
    }
    ASSERT_GT(allocationsOfARead, 20);
    for (long n = 0; n < allocationsOfARead; ++n) {
        Feed feed("Cost", "", true);
        feed.setTitle("Earlier title");
        feed.setLink("http://earlier.example.org/");
        feed.setDescription("Earlier description");
        const long live = heapCount().liveBytes;
        exhaustHeapAfter(n);
        const DocumentOutcome outcome = readFeedDocument(feed, body.c_str());
        restoreHeap();
        EXPECT_EQ(outcome, DOC_PARSE_ERROR) << "failing allocation " << n;
        EXPECT_EQ(heapCount().liveBytes, live) << "failing allocation " << n;
        expectUntouched(feed);
    }
}

TEST(DocumentCost, ALargeAllocationThatFailsIsAParseError) {
    const std::string body =
        std::string(utf8Head) + "<item><title>" + repeat("caf\xC3\xA9 ", 500000) + "</title></item>" + tail;
    Feed feed("Cost", "", true);
    feed.setTitle("Earlier title");
    feed.setLink("http://earlier.example.org/");
    feed.setDescription("Earlier description");
    const long live = heapCount().liveBytes;
    exhaustHeapAbove(1024 * 1024);
    const DocumentOutcome outcome = readFeedDocument(feed, body.c_str());
    restoreHeap();
    EXPECT_EQ(outcome, DOC_PARSE_ERROR);
    EXPECT_EQ(heapCount().liveBytes, live);
    expectUntouched(feed);
    EXPECT_EQ(readFeedDocument(feed, body.c_str()), DOC_STORED);
}

} // namespace
