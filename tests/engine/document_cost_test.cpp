// What reading a document may cost: the heap of one update step stays within its budget for the
// worst bodies at the response limit, a run that downloads side by side stays within its own,
// and memory that runs out while a document is read gives a parse error that leaves the feed
// alone and leaks nothing. Measured with the program's own operator new, which counts every
// allocation and can be told to fail.
// Winsock's header must come before windows.h.
#include "engine/download_pool.h"
#include "tests/support/gated_server.h"

#include "engine/feed_document_reader.h"
#include "engine/feed_lock.h"
#include "engine/http_fetcher.h"
#include "engine/link_index.h"
#include "engine/update_worker.h"

#include "repeated_text.h"
#include "worst_bodies.h"
#include "tests/support/heap_counter.h"
#include "tests/support/test_addresses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One update step may hold at most this much heap, the response storage included, and the items
// that the feed keeps on show while the next document is read.
constexpr long stepBudget = 72L * 1024 * 1024;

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

// A run holds at most one response in each download slot, and reads one document at a time:
// its peak is the slots' responses and one step's cost: 112 MB.
constexpr long runBudget = downloadSlots * (HttpFetcher::responseLimit + 1L) + stepBudget - (HttpFetcher::responseLimit + 1L);

class NoReport final : public UpdateReport {
public:
    void feedsChanged() override {}
    void showChanges() override {}
    void newItem(const char*, const char*) override {}
};

// Three feeds on three servers send the same body, whose reading costs far more than the items
// it leaves: the documents downloaded side by side are still read one after the other, so the
// run's counted peak is one step's cost and the items the other feeds keep, never two readings.
TEST(DocumentCost, ARunReadsOneDocumentAtATimeAndStaysWithinItsBudget) {
    const std::string answer = answerAtTheLimit(atTheLimit(utf8Head, utf8HeadNodes, attributeUnit(), 1 + maxElementAttributes));
    const std::string body = answer.substr(answer.find("\r\n\r\n") + 4);
    const StepCost step = measureStep(body);
    ASSERT_EQ(step.outcome, DOC_STORED);
    GatedServer servers;
    std::vector<std::string> addresses;
    for (int n = 0; n < 3; ++n)
        addresses.push_back(testAddress(TestProgram::document_cost_test, n));
    ASSERT_TRUE(servers.start(addresses, answer, 0, true));
    FeedList feeds;
    for (const std::string& address : addresses)
        feeds.append(std::make_unique<Feed>("Cost", ("http://" + address + "/cost.xml").c_str(), true));
    NoReport report;

    const long baseline = heapCount().liveBytes;
    restartHeapPeak();
    startUpdate({&feeds, false, &report});
    const DWORD started = GetTickCount();
    while (updateRunning() && GetTickCount() - started < 120000)
        Sleep(10);
    ASSERT_FALSE(updateRunning());
    const long runPeak = heapCount().peakBytes - baseline;
    const long kept = heapCount().liveBytes - baseline;
    for (int32_t i = 0; i < feeds.count(); ++i)
        ASSERT_GT(feeds.at(i).itemCount(), 0) << "feed " << i;
    EXPECT_LE(runPeak, step.heapBytes + kept) << "two documents were read at once";
    const long total = downloadSlots * (HttpFetcher::responseLimit + 1L) + runPeak - kept;
    EXPECT_LE(total, runBudget);
    std::printf("run of 3 x %.2f MB: counted peak %.2f MB (one step %.2f MB, items kept %.2f MB), with %d "
                "responses %.2f MB, budget %.2f MB\n",
                body.size() / 1048576.0, runPeak / 1048576.0, step.heapBytes / 1048576.0, kept / 1048576.0,
                static_cast<int>(downloadSlots), total / 1048576.0, runBudget / 1048576.0);
    stopUpdate();
    FeedLock lock;
    feeds.clear();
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
