// The update worker on its own, against scripted loopback servers: one run at a time, status
// texts, aborts, what a run reports, and a step that runs out of memory.
// Winsock's header must come before windows.h.
#include "tests/support/feed_replies.h"

#include "tests/support/heap_counter.h"
#include "tests/support/test_addresses.h"

#include "engine/display_list.h"
#include "engine/failure_reasons.h"
#include "engine/feed_lock.h"
#include "engine/feed_model.h"
#include "kit/owners.h"
#include "engine/update_worker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::string serverAddress(int n) { return testAddress(TestProgram::update_worker_test, n); }
std::string serverUrl(int n, const std::string& path) { return testUrl(TestProgram::update_worker_test, n, path); }
std::string otherAddress(int n) { return testAddress(TestProgram::update_worker_test_2, n); }
std::string otherUrl(int n, const std::string& path) { return testUrl(TestProgram::update_worker_test_2, n, path); }

constexpr DWORD generousMs = 10000;
// Long enough for a wrongly started run to show itself on loopback.
constexpr DWORD settleMs = 500;
const char downloadFailed[] = " - ERROR: Unable to download data from server";

DWORD WINAPI takeTheFeedLock(void*) {
    FeedLock lock;
    return 0;
}

// True when a thread of its own can take the feed lock within the time-out.
bool lockFreeForOthers() {
    // Not joined: a thread still waiting for the lock is left to it, and the case fails.
    Handle thread(CreateThread(nullptr, 0, takeTheFeedLock, nullptr, 0, nullptr));
    return thread.get() && WaitForSingleObject(thread.get(), generousMs) == WAIT_OBJECT_0;
}

// What the content does with a run's reports, recorded: each change refills a display list, as
// the plugin's does, and is shown; each new item is noted. Read only once the run has ended.
class RecordingReport final : public UpdateReport {
public:
    explicit RecordingReport(const FeedList& reported) : feeds(reported) {}

    void feedsChanged() override {
        fillDisplayList(lines, feeds);
        ++changes;
    }
    void showChanges() override {
        ++shown;
        // The content's redraw is a paint that takes the lock.
        lockFreeWhileShowing = lockFreeWhileShowing && lockFreeForOthers();
    }
    void newItem(const char* caption, const char* title) override {
        announced.push_back(std::string(caption) + ": " + title);
        // The window thread may be waiting for the lock while the content sends a report on.
        lockFreeWhileReporting = lockFreeWhileReporting && lockFreeForOthers();
    }

    std::vector<std::string> shownTitles() const {
        std::vector<std::string> titles;
        for (const DisplayLine& line : lines)
            titles.push_back(line.title);
        return titles;
    }

    const FeedList& feeds;
    DisplayList lines;
    int changes = 0;
    int shown = 0;
    bool lockFreeWhileShowing = true;
    std::vector<std::string> announced;
    bool lockFreeWhileReporting = true;
};

struct FeedConfig {
    std::string caption;
    std::string url;
    bool enabled = true;
    int32_t maxItems = 20;
};

struct FeedView {
    std::string title;
    std::string link;
    std::vector<std::string> items; // titles, all of them, not only the shown ones
    std::string reasons;            // why the last update failed
};

class UpdateWorkerTest : public ::testing::Test {
protected:
    void SetUp() override { resetUpdateWorker(); }
    void TearDown() override {
        stopUpdate();
        FeedLock lock;
        feeds.clear();
    }

    void configure(const std::vector<FeedConfig>& configs) {
        FeedLock lock;
        for (const FeedConfig& config : configs) {
            auto feed = std::make_unique<Feed>(config.caption.c_str(), config.url.c_str(), config.enabled);
            feed->maxItems = config.maxItems;
            feeds.append(std::move(feed));
        }
    }

    void start() { startUpdate({&feeds, announce, &report}); }

    static bool waitForRunEnd() {
        const DWORD started = GetTickCount();
        while (updateRunning() && GetTickCount() - started < 2 * generousMs)
            Sleep(5);
        return !updateRunning();
    }

    bool updateAndWait() {
        start();
        return waitForRunEnd();
    }

    FeedView feedView(int32_t position) {
        FeedLock lock;
        if (position >= feeds.count()) {
            ADD_FAILURE() << "no feed at " << position << " of " << feeds.count();
            return {};
        }
        const Feed& feed = feeds.at(position);
        FeedView view{feed.title(), feed.link(), {}, feed.failureReasons};
        for (int32_t i = 0; i < feed.itemCount(); ++i)
            view.items.push_back(feed.itemAt(i).title.get());
        return view;
    }

    FeedList feeds;
    bool announce = false;
    RecordingReport report{feeds};
};

TEST_F(UpdateWorkerTest, OnlyOneRunAtATime) {
    ScriptedServer server;
    ASSERT_TRUE(server.start(serverAddress(0), {held()}));
    configure({{"News", serverUrl(0, "/feed.xml")}});

    start();
    start();
    EXPECT_TRUE(updateRunning());
    ASSERT_TRUE(server.waitForReplies(1, generousMs));
    start(); // during the held download
    // A second worker would have connected by now; the server takes it once the first ends.
    Sleep(settleMs);
    stopUpdate();
    EXPECT_FALSE(updateRunning());
    ASSERT_TRUE(server.waitForClosed(1, generousMs));
    Sleep(settleMs);
    server.stop();
    EXPECT_EQ(server.received().size(), 1u);
}

TEST_F(UpdateWorkerTest, DisabledFeedsKeepTitleAndItemsAndAreNotContacted) {
    ScriptedServer first;
    ScriptedServer second;
    ScriptedServer neverEnabled;
    ASSERT_TRUE(first.start(serverAddress(2), {served(rssDocument("First", {{"F1", "http://example.org/f1"}}))}));
    ASSERT_TRUE(second.start(serverAddress(3), {served(rssDocument("Second", {{"S1", "http://example.org/s1"},
                                                                          {"S2", "http://example.org/s2"}})),
                                             served(rssDocument("Changed", {}))}));
    ASSERT_TRUE(neverEnabled.start(serverAddress(9), {served(rssDocument("Off", {{"O1", "http://example.org/o1"}}))}));
    configure({{"A", serverUrl(2, "/a.xml")},
               {"B", serverUrl(3, "/b.xml")},
               {"C", serverUrl(9, "/c.xml"), false}});

    ASSERT_TRUE(updateAndWait());
    ASSERT_EQ(feedView(1).title, "Second");
    EXPECT_EQ(report.changes, 4) << "each enabled feed: marked, then stored";
    {
        FeedLock lock;
        feeds.at(1).enabled = false;
    }
    ASSERT_TRUE(updateAndWait());

    EXPECT_EQ(feedView(0).title, "First");
    const FeedView b = feedView(1);
    EXPECT_EQ(b.title, "Second");
    EXPECT_EQ(b.link, "http://example.org/Second");
    EXPECT_EQ(b.items, (std::vector<std::string>{"S1", "S2"}));
    EXPECT_EQ(feedView(2).title, "");
    EXPECT_EQ(report.shownTitles(), (std::vector<std::string>{"First", "F1"}));
    first.stop();
    second.stop();
    neverEnabled.stop();
    EXPECT_EQ(first.received().size(), 2u);
    EXPECT_EQ(second.received().size(), 1u);
    EXPECT_EQ(neverEnabled.received().size(), 0u);
}

TEST_F(UpdateWorkerTest, EachFailureShowsItsStatusTextAndTheRunGoesOn) {
    const std::string good = rssDocument("Good", {{"G1", "http://example.org/g1"}});
    ScriptedReply missing;
    missing.blocks = {"HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\n\r\n<html><body>Gone</body></html>"};
    ScriptedServer server;
    // The first run stores a document for every reachable feed; the second fails them in turn.
    ASSERT_TRUE(server.start(
        serverAddress(5),
        {served(good), served(good), served(good), served(good), served(good), served(""),
         served("<rss version=\"2.0\"><channel><title>Cut short</title><item><title>"),
         served("<?xml version=\"1.0\"?><feed version=\"0.3\" xmlns=\"http://purl.org/atom/ns#\"><title>Atom</title>"
                "<entry><title>A1</title></entry></feed>"),
         missing,
         served(rssDocument("Better", {{"B1", "http://example.org/b1"}, {"B2", "http://example.org/b2"}}))}));
    // A label longer than 63 characters is no name: the lookup fails without asking any resolver.
    configure({{"Unresolved", "http://" + std::string(64, 'n') + "/feed.xml"},
               {"Refused", serverUrl(4, "/feed.xml")},
               {"Empty", serverUrl(5, "/empty.xml")},
               {"Broken", serverUrl(5, "/broken.xml")},
               {"Atom", serverUrl(5, "/atom.xml")},
               {"Missing", serverUrl(5, "/missing.xml")},
               {"Fine", serverUrl(5, "/fine.xml")}});

    ASSERT_TRUE(updateAndWait());
    ASSERT_TRUE(updateAndWait());

    struct Expected {
        const char* title;
        const char* link; // a failure keeps the link and description of the last document
        std::vector<std::string> items;
        const char* reasons; // what the answer tells; the document itself is not parsed again
    };
    const Expected expected[] = {
        {"Unresolved - ERROR: Unable to download data from server", "", {},
         "The server's name did not resolve to an address."},
        {"Refused - ERROR: Unable to download data from server", "", {}, "No server took the connection on port 80."},
        {"Empty - ERROR: Document contains no data", "http://example.org/Good", {"G1"},
         "There is no document: the answer's body is empty."},
        {"Broken - ERROR: Error parsing XML file", "http://example.org/Good", {"G1"}, ""},
        {"Atom - ERROR: Invalid document format", "http://example.org/Good", {"G1"}, ""},
        {"Missing - ERROR: Server answered 404 Not Found", "http://example.org/Good", {"G1"},
         "The server answered \"404 Not Found\" rather than \"200 OK\".\r\n"
         "The server labels the answer \"text/html\", which is no XML type: it is probably not a feed."},
        {"Better", "http://example.org/Better", {"B1", "B2"}, ""},
    };
    for (int32_t i = 0; i < 7; ++i) {
        const FeedView view = feedView(i);
        EXPECT_EQ(view.title, expected[i].title) << "feed " << i;
        EXPECT_EQ(view.link, expected[i].link) << "feed " << i;
        EXPECT_EQ(view.items, expected[i].items) << "feed " << i;
        EXPECT_EQ(view.reasons, expected[i].reasons) << "feed " << i;
    }
    // A failure keeps the items last read under the status.
    EXPECT_EQ(report.shownTitles(), (std::vector<std::string>{expected[0].title, expected[1].title, expected[2].title,
                                                              "G1", expected[3].title, "G1", expected[4].title, "G1",
                                                              expected[5].title, "G1", "Better", "B1", "B2"}));
    EXPECT_EQ(report.changes, 2 * 2 * 7) << "every step: marked, then stored or failed";
    EXPECT_EQ(report.shown, report.changes) << "every change is shown once";
    EXPECT_TRUE(report.lockFreeWhileShowing) << "a change was shown with the feed lock held";
    server.stop();
    EXPECT_EQ(requestedPaths(server),
              (std::vector<std::string>{"/empty.xml", "/broken.xml", "/atom.xml", "/missing.xml", "/fine.xml",
                                        "/empty.xml", "/broken.xml", "/atom.xml", "/missing.xml", "/fine.xml"}));
}

TEST_F(UpdateWorkerTest, WhyAFeedFailedIsKeptBoundedUntilItsNextDocumentIsStored) {
    // A refused redirect to a long address whose answer calls itself a web page: four findings,
    // the third of them long.
    ScriptedReply refused;
    refused.blocks = {"HTTP/1.1 301 Moved Permanently\r\nLocation: ftp://example.org/" + std::string(1500, 'x') +
                      "\r\nContent-Type: text/html\r\n\r\n<html></html>"};
    ScriptedServer server;
    ASSERT_TRUE(server.start(serverAddress(14), {refused, served(rssDocument("Back", {{"B1", "http://example.org/b1"}}))}));
    configure({{"Moved", serverUrl(14, "/feed.xml")}});

    ASSERT_TRUE(updateAndWait());
    const std::string reasons = feedView(0).reasons;
    ASSERT_EQ(reasons.size(), maxFailureReasonBytes) << reasons;
    EXPECT_EQ(reasons.substr(0, reasons.find("\r\n")),
              "The server redirects to an address Skimlet does not go to: no http or https address, or from https "
              "to plain http.");
    EXPECT_NE(reasons.find("\r\nThe server answered \"301 Moved Permanently\" rather than \"200 OK\".\r\n"
                           "The server redirects to \"ftp://example.org/xxx"),
              std::string::npos)
        << reasons;
    EXPECT_EQ(reasons.substr(reasons.size() - 6), "xxx...");

    ASSERT_TRUE(updateAndWait());
    EXPECT_EQ(feedView(0).title, "Back");
    EXPECT_EQ(feedView(0).reasons, "") << "a stored document leaves nothing to explain";
    server.stop();
}

TEST_F(UpdateWorkerTest, StopDuringAHeldDownloadEndsTheRunThere) {
    ScriptedServer heldServer;
    ScriptedServer laterServer;
    ASSERT_TRUE(heldServer.start(serverAddress(6),
                                 {served(rssDocument("Held channel", {{"H1", "http://example.org/h1"}})), held()}));
    ASSERT_TRUE(laterServer.start(serverAddress(7), {served(rssDocument("Later channel", {{"L1", "http://example.org/l1"},
                                                                                     {"L2", "http://example.org/l2"}}))}));
    configure({{"Held", serverUrl(6, "/feed.xml")}, {"Later", serverUrl(7, "/feed.xml")}});
    ASSERT_TRUE(updateAndWait());

    start();
    ASSERT_TRUE(heldServer.waitForReplies(2, generousMs));
    stopUpdate();
    EXPECT_FALSE(updateRunning());

    EXPECT_EQ(feedView(0).title, std::string("Held") + downloadFailed);
    EXPECT_EQ(feedView(0).items, std::vector<std::string>{"H1"});
    const FeedView later = feedView(1);
    EXPECT_EQ(later.title, "Later channel");
    EXPECT_EQ(later.items, (std::vector<std::string>{"L1", "L2"}));
    Sleep(settleMs);
    laterServer.stop();
    EXPECT_EQ(laterServer.received().size(), 1u);
}

TEST_F(UpdateWorkerTest, NewItemsAreReportedOnlyWhenTheItemsBeforeLackTheirLinks) {
    const char* a = "http://example.org/a";
    const char* b = "http://example.org/b";
    struct Run {
        ScriptedReply reply;
        std::vector<std::string> announced;
    };
    const Run runs[] = {
        // The first run after start announces nothing.
        {served(rssDocument("News", {{"A", a}, {"B", b}, {"Unlinked", ""}})), {}},
        // New links in document order; a changed title is no new item, a link differing only in
        // case is; the empty link was there before.
        {served(rssDocument("News", {{"C", "http://example.org/c"},
                                     {"A renamed", a},
                                     {"Capital B", "http://example.org/B"},
                                     {"B", b},
                                     {"Unlinked again", ""},
                                     {"D", "http://example.org/d"},
                                     {"Say &quot;hi&quot;", "http://example.org/q"}})),
         {"News: C", "News: Capital B", "News: D", "News: Say \"hi\""}},
        {served(""), {}},
        // After a failure the feed still holds what it read before: only what that lacks is new.
        {served(rssDocument("News", {{"F", "http://example.org/f"}, {"D", "http://example.org/d"}})), {"News: F"}},
        // Items without a link count as one item: new while the items before hold none.
        {served(rssDocument("News", {{"F", "http://example.org/f"}, {"First unlinked", ""}, {"Second unlinked", ""}})),
         {"News: First unlinked", "News: Second unlinked"}},
        {served(rssDocument("News", {{"Third unlinked", ""}, {"F", "http://example.org/f"}})), {}},
    };
    std::vector<ScriptedReply> replies;
    for (const Run& run : runs)
        replies.push_back(run.reply);
    ScriptedServer server;
    ASSERT_TRUE(server.start(serverAddress(8), replies));
    configure({{"News", serverUrl(8, "/feed.xml")}});
    announce = true;

    for (size_t i = 0; i < sizeof runs / sizeof runs[0]; ++i) {
        report.announced.clear();
        ASSERT_TRUE(updateAndWait()) << "run " << i;
        EXPECT_EQ(report.announced, runs[i].announced) << "run " << i;
    }
    EXPECT_TRUE(report.lockFreeWhileReporting) << "a new item was reported with the feed lock held";
}

std::vector<Item> numberedItems(int first, int count) {
    std::vector<Item> items;
    for (int n = first; n < first + count; ++n)
        items.push_back({"N" + std::to_string(n), "http://example.org/n" + std::to_string(n)});
    return items;
}

// However many items are new, one update announces the first of them in document order, no more
// than the feed's maxItems and never more than 20.
TEST_F(UpdateWorkerTest, OneUpdateAnnouncesAtMostMaxItemsAndNeverMoreThanTwenty) {
    const struct {
        int32_t maxItems;
        int announced;
    } cases[] = {{3, 3}, {20, 20}, {1000, 20}, {INT32_MAX, 20}, {0, 0}, {-1, 0}, {INT32_MIN, 0}};
    const std::string before = rssDocument("News", numberedItems(0, 2));
    const std::string after = rssDocument("News", numberedItems(100, 30));
    std::vector<ScriptedReply> replies;
    std::vector<FeedConfig> configs;
    for (const auto& c : cases) {
        replies.push_back(served(before));
        configs.push_back({"News", otherUrl(0, "/feed.xml"), true, c.maxItems});
    }
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        replies.push_back(served(after));
    ScriptedServer server;
    ASSERT_TRUE(server.start(otherAddress(0), replies));
    configure(configs);
    announce = true;
    ASSERT_TRUE(updateAndWait());
    ASSERT_TRUE(report.announced.empty());
    ASSERT_TRUE(updateAndWait());

    // The feeds are updated in turn, so their announcements follow each other.
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        for (int n = 100; n < 100 + c.announced; ++n)
            expected.push_back("News: N" + std::to_string(n));
    }
    EXPECT_EQ(report.announced, expected);
    EXPECT_EQ(feedView(0).items.size(), 30u) << "every item is stored, announced or not";
}

// A stop that comes while a huge document is read, after its download, ends the step there: the
// feed keeps what it read before, the later feed is not visited, nothing is announced. The stop
// comes from a thread of its own once the parser's tree has grown, as the window thread's would.
struct HugeStepStop {
    long treeBytes; // what the tree must have grown by before the stop
    long baseline;
    bool stopped = false;
};

DWORD WINAPI stopOnceTheTreeGrows(void* parameter) {
    auto* stop = static_cast<HugeStepStop*>(parameter);
    const DWORD started = GetTickCount();
    while (heapCount().liveBytes - stop->baseline < stop->treeBytes && GetTickCount() - started < 3 * generousMs)
        Sleep(1);
    stopUpdate();
    stop->stopped = true;
    return 0;
}

TEST_F(UpdateWorkerTest, AStopWhileAHugeDocumentIsReadEndsTheStepThere) {
    // 60,000 fresh links: about 180,000 nodes, within the reader's bounds.
    std::string huge = "<rss version=\"2.0\"><channel><title>Huge</title>";
    for (int n = 0; n < 60000; ++n)
        huge += "<item><link>http://example.org/huge/" + std::to_string(n) + "</link></item>";
    huge += "</channel></rss>";
    ScriptedServer server;
    ScriptedServer later;
    ASSERT_TRUE(server.start(otherAddress(1), {served(rssDocument("Before", {{"K1", "http://example.org/k1"}})),
                                               served(huge)}));
    ASSERT_TRUE(later.start(otherAddress(2), {served(rssDocument("Later", {})), served(rssDocument("Later", {}))}));
    configure({{"Huge", otherUrl(1, "/huge.xml")}, {"Later", otherUrl(2, "/later.xml")}});
    announce = true;
    ASSERT_TRUE(updateAndWait());

    HugeStepStop stop{4L * 1024 * 1024, heapCount().liveBytes};
    start();
    Handle stopper(CreateThread(nullptr, 0, stopOnceTheTreeGrows, &stop, 0, nullptr));
    ASSERT_TRUE(stopper.get());
    ASSERT_EQ(WaitForSingleObject(stopper.get(), 4 * generousMs), WAIT_OBJECT_0) << "the stop did not return";
    EXPECT_TRUE(stop.stopped);
    EXPECT_FALSE(updateRunning());

    const FeedView view = feedView(0);
    EXPECT_EQ(view.title, std::string("Huge") + downloadFailed);
    EXPECT_EQ(view.items, std::vector<std::string>{"K1"});
    EXPECT_TRUE(report.announced.empty());
    later.stop();
    EXPECT_EQ(later.received().size(), 1u);
}

TEST_F(UpdateWorkerTest, NothingIsReportedWithoutAnnouncing) {
    ScriptedServer server;
    ASSERT_TRUE(server.start(serverAddress(10), {served(rssDocument("News", {{"A", "http://example.org/a"}})),
                                             served(rssDocument("News", {{"B", "http://example.org/b"}}))}));
    configure({{"News", serverUrl(10, "/feed.xml")}});
    ASSERT_TRUE(updateAndWait());
    ASSERT_TRUE(updateAndWait());
    EXPECT_EQ(feedView(0).items, std::vector<std::string>{"B"});
    EXPECT_TRUE(report.announced.empty());
}

TEST_F(UpdateWorkerTest, NoRunStartsAfterShutdownHasBegun) {
    ScriptedServer server;
    ASSERT_TRUE(server.start(serverAddress(11), {served(rssDocument("News", {}))}));
    configure({{"News", serverUrl(11, "/feed.xml")}});
    beginUpdateShutdown();
    EXPECT_TRUE(updateShutdownBegun());
    start();
    EXPECT_FALSE(updateRunning());
    resetUpdateWorker();
    EXPECT_FALSE(updateShutdownBegun());
    ASSERT_TRUE(updateAndWait());
    EXPECT_EQ(feedView(0).title, "News");
    server.stop();
    EXPECT_EQ(server.received().size(), 1u);
}

// Memory that runs out while a feed's document is read fails that feed alone: its status is the
// parse error, and the run reads the next feed.
class UpdateWorkerExhaustionTest : public UpdateWorkerTest {
protected:
    void TearDown() override {
        restoreHeap();
        UpdateWorkerTest::TearDown();
    }
};

TEST_F(UpdateWorkerExhaustionTest, AStepThatRunsOutOfMemoryIsAParseErrorAndTheRunGoesOn) {
    const std::string longTitle(2 * 1024 * 1024, 't');
    ScriptedServer large;
    ScriptedServer small;
    ASSERT_TRUE(large.start(serverAddress(12), {served(rssDocument("Large", {{longTitle, "http://example.org/l"}})),
                                            served(rssDocument("Large", {{longTitle, "http://example.org/l"}}))}));
    ASSERT_TRUE(small.start(serverAddress(13), {served(rssDocument("Small", {{"S1", "http://example.org/s1"}})),
                                            served(rssDocument("Small", {{"S2", "http://example.org/s2"}}))}));
    configure({{"Large", serverUrl(12, "/feed.xml")}, {"Small", serverUrl(13, "/feed.xml")}});
    announce = true;

    // Only the long title's storage is too large to get.
    exhaustHeapAbove(1024 * 1024);
    ASSERT_TRUE(updateAndWait());
    EXPECT_EQ(feedView(0).title, "Large - ERROR: Error parsing XML file");
    EXPECT_TRUE(feedView(0).items.empty());
    EXPECT_EQ(feedView(1).title, "Small");
    EXPECT_EQ(feedView(1).items, std::vector<std::string>{"S1"});

    // The worker is still there for the next run, which has the memory again.
    restoreHeap();
    report.announced.clear();
    ASSERT_TRUE(updateAndWait());
    EXPECT_EQ(feedView(0).title, "Large");
    ASSERT_EQ(feedView(0).items.size(), 1u);
    EXPECT_EQ(feedView(1).items, std::vector<std::string>{"S2"});
    EXPECT_EQ(report.announced, std::vector<std::string>{"Small: S2"});
}

} // namespace
