// The update worker on its own, against scripted loopback servers: one run at a time, status
// texts, aborts, what a run reports, and a step that runs out of memory.
// Winsock's header must come before windows.h.
#include "tests/support/feed_replies.h"

#include "tests/support/gated_server.h"
#include "tests/support/heap_counter.h"
#include "tests/support/test_addresses.h"

#include "engine/display_list.h"
#include "engine/download_pool.h"
#include "engine/failure_reasons.h"
#include "engine/feed_lock.h"
#include "engine/feed_model.h"
#include "engine/update_worker.h"
#include "kit/owners.h"

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string serverAddress(int n) { return testAddress(TestProgram::update_worker_test, n); }
std::string serverUrl(int n, const std::string& path) { return testUrl(TestProgram::update_worker_test, n, path); }
std::string otherAddress(int n) { return testAddress(TestProgram::update_worker_test_2, n); }
std::string otherUrl(int n, const std::string& path) { return testUrl(TestProgram::update_worker_test_2, n, path); }
std::string sideAddress(int n) { return testAddress(TestProgram::update_worker_test_3, n); }
std::string sideUrl(int n, const std::string& path) { return testUrl(TestProgram::update_worker_test_3, n, path); }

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

    // Whether the feed's header shows that its update is under way.
    bool updating(int32_t position) {
        FeedLock lock;
        const Feed& feed = feeds.at(position);
        return std::strcmp(feed.header(), *feed.title() ? feed.title() : feed.caption()) != 0;
    }

    // Until the run has reported this many changes in all (each feed's step two: marked, then
    // stored or failed); false after the generous time-out.
    bool waitForChanges(int count) {
        const DWORD started = GetTickCount();
        for (;;) {
            {
                FeedLock lock; // the report counts under it
                if (report.changes >= count)
                    return true;
            }
            if (GetTickCount() - started >= 2 * generousMs)
                return false;
            Sleep(5);
        }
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

ScriptedReply silent() {
    ScriptedReply reply;
    reply.silent = true;
    return reply;
}

// Each feed fails for its own reason or is stored, each as its own download ends, while a server
// ahead of them in the list stays silent; the stop then ends the silent one alone.
TEST_F(UpdateWorkerTest, EachFailureShowsItsStatusTextWhileASilentServerHoldsBackNoOther) {
    const ScriptedReply good = served(rssDocument("Good", {{"G1", "http://example.org/g1"}}));
    ScriptedReply missing;
    missing.blocks = {"HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\n\r\n<html><body>Gone</body></html>"};
    const struct {
        ScriptedReply second; // the first run stores a document for every reachable feed
    } replies[] = {
        {served("")},
        {served("<rss version=\"2.0\"><channel><title>Cut short</title><item><title>")},
        {served("<?xml version=\"1.0\"?><feed version=\"0.3\" xmlns=\"http://purl.org/atom/ns#\"><title>Atom</title>"
                "<entry><title>A1</title></entry></feed>")},
        {missing},
        {served(rssDocument("Better", {{"B1", "http://example.org/b1"}, {"B2", "http://example.org/b2"}}))},
    };
    ScriptedServer silentServer;
    ASSERT_TRUE(silentServer.start(sideAddress(6), {silent()}));
    ScriptedServer servers[5];
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(servers[i].start(sideAddress(7 + i), {good, replies[i].second}));
    // A label longer than 63 characters is no name: the lookup fails without asking any resolver.
    configure({{"Silent", sideUrl(6, "/feed.xml")},
               {"Unresolved", "http://" + std::string(64, 'n') + "/feed.xml"},
               {"Refused", serverUrl(4, "/feed.xml")},
               {"Empty", sideUrl(7, "/empty.xml")},
               {"Broken", sideUrl(8, "/broken.xml")},
               {"Atom", sideUrl(9, "/atom.xml")},
               {"Missing", sideUrl(10, "/missing.xml")},
               {"Fine", sideUrl(11, "/fine.xml")}});
    for (int run = 0; run < 2; ++run) {
        start();
        // The silent feed's mark and both changes of each of the seven others.
        ASSERT_TRUE(waitForChanges(16 * run + 15)) << "run " << run;
        EXPECT_TRUE(updating(0)) << "run " << run << ": the silent server's download ended before the stop";
        stopUpdate();
    }

    struct Expected {
        const char* title;
        const char* link; // a failure keeps the link and description of the last document
        std::vector<std::string> items;
        const char* reasons; // what the answer tells; the document itself is not parsed again
    };
    const Expected expected[] = {
        {"Silent - ERROR: Unable to download data from server", "", {}, ""},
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
    for (int32_t i = 0; i < 8; ++i) {
        const FeedView view = feedView(i);
        EXPECT_EQ(view.title, expected[i].title) << "feed " << i;
        EXPECT_EQ(view.link, expected[i].link) << "feed " << i;
        EXPECT_EQ(view.items, expected[i].items) << "feed " << i;
        EXPECT_EQ(view.reasons, expected[i].reasons) << "feed " << i;
    }
    // In list order, whichever download ended first; a failure keeps the items last read under
    // the status.
    EXPECT_EQ(report.shownTitles(),
              (std::vector<std::string>{expected[0].title, expected[1].title, expected[2].title, expected[3].title,
                                        "G1", expected[4].title, "G1", expected[5].title, "G1", expected[6].title,
                                        "G1", "Better", "B1", "B2"}));
    EXPECT_EQ(report.changes, 2 * 2 * 8) << "every step: marked, then stored or failed";
    EXPECT_EQ(report.shown, report.changes) << "every change is shown once";
    EXPECT_TRUE(report.lockFreeWhileShowing) << "a change was shown with the feed lock held";
    const char* paths[] = {"/empty.xml", "/broken.xml", "/atom.xml", "/missing.xml", "/fine.xml"};
    for (int i = 0; i < 5; ++i) {
        servers[i].stop();
        EXPECT_EQ(requestedPaths(servers[i]), (std::vector<std::string>{paths[i], paths[i]}));
    }
}

TEST(DownloadHostKey, OneHostWhateverTheLetterCaseAndOnePortAsTheAddressNamesIt) {
    const struct {
        const char* a;
        const char* b;
        bool sameHost;
    } cases[] = {
        {"http://Example.ORG/a.xml", "http://example.org/b.xml", true},
        {"http://example.org/a.xml", "http://example.org:80/a.xml", true},
        {"https://example.org/a.xml", "https://example.org:443/b.xml", true},
        {"feed://example.org/a.xml", "http://EXAMPLE.org/b.xml", true},
        {"http://example.org/a.xml", "https://example.org/a.xml", false},
        {"http://example.org:8080/a.xml", "http://example.org/a.xml", false},
        {"http://example.org/a.xml", "http://www.example.org/a.xml", false},
        {"http://127.0.0.1/a.xml", "http://127.0.0.2/a.xml", false},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(downloadHostKey(c.a).empty()) << c.a;
        EXPECT_EQ(downloadHostKey(c.a) == downloadHostKey(c.b), c.sameHost) << c.a << " and " << c.b;
    }
    // Refused before connecting: it takes no host's place.
    for (const char* refused : {"", "example.org/a.xml", "ftp://example.org/a.xml", "http://:80/a"})
        EXPECT_EQ(downloadHostKey(refused), "") << refused;
}

std::vector<Item> numberedItems(int first, int count);

// Twelve feeds, three on each of four hosts, whose servers answer only once the test lets them:
// the downloads begin in list order, a feed whose host has two already waits while the ones
// after it go first (and is passed by when it is switched off meanwhile), and no more than six
// run at once.
TEST_F(UpdateWorkerTest, DownloadsRunSideBySideAtMostTwoToAHostAndSixInAll) {
    GatedServer farm;
    ASSERT_TRUE(farm.start({sideAddress(0), sideAddress(1), sideAddress(2), sideAddress(3)},
                           rssResponse(rssDocument("Farm", numberedItems(0, 2))), 0, false));
    std::vector<FeedConfig> configs;
    for (int i = 0; i < 12; ++i)
        configs.push_back({"F" + std::to_string(i), sideUrl(i / 3, "/feed" + std::to_string(i) + ".xml")});
    configure(configs);

    start();
    ASSERT_TRUE(farm.waitForOpen(6, 2 * generousMs));
    std::vector<int32_t> begun;
    for (int32_t i = 0; i < 12; ++i) {
        if (updating(i))
            begun.push_back(i);
    }
    EXPECT_EQ(begun, (std::vector<int32_t>{0, 1, 3, 4, 6, 7}));
    {
        // A feed waiting for its host is switched off: its turn passes it by.
        FeedLock lock;
        feeds.at(5).enabled = false;
    }
    farm.openGate();
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(farm.mostOpen(), 6);
    EXPECT_EQ(farm.mostOpenOnOneAddress(), 2);
    EXPECT_EQ(farm.accepted(), 11);
    std::vector<std::string> expected;
    for (int32_t i = 0; i < 12; ++i) {
        EXPECT_EQ(feedView(i).title, i == 5 ? "" : "Farm") << "feed " << i;
        EXPECT_FALSE(updating(i)) << "feed " << i;
        if (i != 5)
            expected.insert(expected.end(), {"Farm", "N0", "N1"});
    }
    EXPECT_EQ(report.shownTitles(), expected);
}

DWORD processThreads() {
    Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    DWORD count = 0;
    for (BOOL more = Thread32First(snapshot.get(), &entry); more; more = Thread32Next(snapshot.get(), &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId())
            ++count;
    }
    return count;
}

// Six downloads in flight, each held at another step: two receive from servers that do not
// answer, two wait for a TLS handshake that a server never answers, two wait for a connection a
// server never takes. One stop ends them all and the run: every thread is gone and every
// connection closed; the feed that had not begun keeps its state.
TEST_F(UpdateWorkerTest, AStopEndsEveryDownloadInFlightWhateverItsStep) {
    GatedServer receiving;
    GatedServer handshaking;
    ScriptedServer neverAccepting;
    ASSERT_TRUE(receiving.start({sideAddress(12), sideAddress(13)}, rssResponse(rssDocument("Never", {})), 0, false));
    ASSERT_TRUE(handshaking.start({sideAddress(14)}, "", 0, false, 443));
    ASSERT_TRUE(neverAccepting.startNeverAccepting(sideAddress(15)));
    const std::vector<FeedConfig> configs = {{"Receive 1", sideUrl(12, "/feed.xml")},
                                             {"Handshake 1", "https://" + sideAddress(14) + "/feed.xml"},
                                             {"Connect 1", sideUrl(15, "/feed.xml")},
                                             {"Receive 2", sideUrl(13, "/feed.xml")},
                                             {"Handshake 2", "https://" + sideAddress(14) + "/other.xml"},
                                             {"Connect 2", sideUrl(15, "/other.xml")},
                                             {"Not begun", sideUrl(12, "/later.xml")}};
    configure(configs);
    const DWORD threadsBefore = processThreads();

    start();
    ASSERT_TRUE(receiving.waitForOpen(2, 2 * generousMs));
    ASSERT_TRUE(handshaking.waitForOpen(2, 2 * generousMs));
    for (int32_t i = 0; i < 6; ++i)
        ASSERT_TRUE(updating(i)) << "feed " << i;
    EXPECT_FALSE(updating(6));
    const DWORD stopping = GetTickCount();
    stopUpdate();
    // Generous: the fetcher's wait step is 50 ms, its idle time a minute.
    EXPECT_LT(GetTickCount() - stopping, generousMs) << "the stop waited for a download to give up by itself";

    EXPECT_FALSE(updateRunning());
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(feedView(i).title, configs[i].caption + downloadFailed);
        EXPECT_FALSE(updating(i)) << "feed " << i;
    }
    EXPECT_EQ(feedView(6).title, "");
    EXPECT_FALSE(updating(6));
    EXPECT_EQ(processThreads(), threadsBefore) << "a download's thread outlived the stop";
    EXPECT_TRUE(receiving.waitForAllClosed(generousMs));
    EXPECT_TRUE(handshaking.waitForAllClosed(generousMs));
    EXPECT_EQ(receiving.accepted(), 2);
    EXPECT_EQ(handshaking.accepted(), 2);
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

TEST_F(UpdateWorkerTest, AHeldDownloadHoldsBackNoOtherFeedAndAStopEndsItThere) {
    ScriptedServer heldServer;
    ScriptedServer laterServer;
    ASSERT_TRUE(heldServer.start(serverAddress(6),
                                 {served(rssDocument("Held channel", {{"H1", "http://example.org/h1"}})), held()}));
    ASSERT_TRUE(laterServer.start(serverAddress(7), {served(rssDocument("Later channel", {{"L1", "http://example.org/l1"},
                                                                                     {"L2", "http://example.org/l2"}})),
                                                     served(rssDocument("Later again", {{"L3", "http://example.org/l3"}}))}));
    configure({{"Held", serverUrl(6, "/feed.xml")}, {"Later", serverUrl(7, "/feed.xml")}});
    ASSERT_TRUE(updateAndWait());

    start();
    ASSERT_TRUE(heldServer.waitForReplies(2, generousMs));
    ASSERT_TRUE(waitForChanges(4 + 3)); // the first run's, Held marked, Later marked and stored
    EXPECT_TRUE(updating(0));
    stopUpdate();
    EXPECT_FALSE(updateRunning());

    EXPECT_EQ(feedView(0).title, std::string("Held") + downloadFailed);
    EXPECT_EQ(feedView(0).items, std::vector<std::string>{"H1"});
    const FeedView later = feedView(1);
    EXPECT_EQ(later.title, "Later again");
    EXPECT_EQ(later.items, std::vector<std::string>{"L3"});
    Sleep(settleMs);
    laterServer.stop();
    EXPECT_EQ(laterServer.received().size(), 2u);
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
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        replies.push_back(served(before));
        configs.push_back({"F" + std::to_string(i), otherUrl(0, "/feed.xml"), true, cases[i].maxItems});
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

    // Each feed announces as soon as it is stored, its items together and in document order,
    // whichever feed's download ended first.
    std::vector<std::string> byFeed[sizeof cases / sizeof cases[0]];
    std::string previousFeed;
    std::vector<std::string> feedsInTurn;
    for (const std::string& announced : report.announced) {
        const std::string caption = announced.substr(0, announced.find(':'));
        if (caption != previousFeed)
            feedsInTurn.push_back(caption);
        previousFeed = caption;
        byFeed[std::stoi(caption.substr(1))].push_back(announced.substr(caption.size()));
    }
    std::vector<std::string> announcing;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        std::vector<std::string> expected;
        for (int n = 100; n < 100 + cases[i].announced; ++n)
            expected.push_back(": N" + std::to_string(n));
        EXPECT_EQ(byFeed[i], expected) << "feed " << i;
        if (cases[i].announced > 0)
            announcing.push_back("F" + std::to_string(i));
    }
    std::sort(feedsInTurn.begin(), feedsInTurn.end());
    EXPECT_EQ(feedsInTurn, announcing) << "a feed's announcements were split";
    EXPECT_EQ(feedView(0).items.size(), 30u) << "every item is stored, announced or not";
}

// A stop that comes while a huge document is read, after its download, ends the step there: the
// feed keeps what it read before, the download beside it ends, nothing is announced. The stop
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
    ASSERT_TRUE(later.start(otherAddress(2), {served(rssDocument("Later", {{"L1", "http://example.org/l1"}})), held()}));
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
    // The download beside it, held by its server, is stopped too.
    EXPECT_EQ(feedView(1).title, std::string("Later") + downloadFailed);
    EXPECT_EQ(feedView(1).items, std::vector<std::string>{"L1"});
    later.stop();
    EXPECT_EQ(later.received().size(), 2u);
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
