// The plugin's feed updates, the worker running in the plugin against scripted loopback servers:
// the timer, shutdown and settings reads during a run, the window thread's work meanwhile, and
// new-item announcements through the host's notification stand-in.
// Winsock's header must come before windows.h.
#include "tests/support/feed_replies.h"

#include "content_fixture.h"

#include "engine/feed_lock.h"
#include "engine/feed_model.h"
#include "engine/update_worker.h"
#include "frame/frame_state.h"
#include "frame/content_hooks.h"
#include "frame/host_interface.h"
#include "frame/window_surface.h"
#include "host/host_runtime.h"
#include "view/feed_settings_record.h"
#include "host/shell/notification_standin.h"
#include "view/feed_store.h"
#include "view/feed_updates.h"
#include "view/list_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr DWORD generousMs = 10000;
// Long enough for a wrongly started run or timer to show itself on loopback.
constexpr DWORD settleMs = 500;
const char downloadFailed[] = " - ERROR: Unable to download data from server";

struct FeedConfig {
    std::string caption;
    std::string url;
    bool enabled = true;
    int maxItems = 20;
};

std::string settingsFor(const std::vector<FeedConfig>& feeds, const std::string& extra = "") {
    std::string text = "Skimlet.feedCount: " + std::to_string(feeds.size()) + "\n";
    for (size_t i = 0; i < feeds.size(); ++i) {
        const std::string key = "Skimlet.feed[" + std::to_string(i + 1) + "].";
        text += key + "enabled: " + (feeds[i].enabled ? "true" : "false") + "\n";
        text += key + "url: " + feeds[i].url + "\n";
        text += key + "caption: " + feeds[i].caption + "\n";
        text += key + "maxItems: " + std::to_string(feeds[i].maxItems) + "\n";
    }
    return text + extra;
}

struct FeedView {
    std::string title;
    std::string link;
    std::string description;
    std::vector<std::string> items; // titles, all of them, not only the shown ones
};

FeedView feedView(int32_t position) {
    FeedLock lock;
    if (position >= feedList().count()) {
        ADD_FAILURE() << "no feed at " << position << " of " << feedList().count();
        return {};
    }
    const Feed& feed = feedList().at(position);
    FeedView view{feed.title(), feed.link(), feed.description(), {}};
    for (int32_t i = 0; i < feed.itemCount(); ++i)
        view.items.push_back(feed.itemAt(i).title.get());
    return view;
}

std::vector<std::string> shownTitles() {
    FeedLock lock;
    std::vector<std::string> titles;
    for (int32_t i = 0; i < displayLineCount(); ++i)
        titles.push_back(displayLineAt(i).title);
    return titles;
}

class UpdateWorkerTest : public ContentTest {
protected:
    // A worker or window thread that hangs where no narrower watchdog looks ends the test too.
    Watchdog wholeTest{"the test", 60000};

    void start(const std::string& settings) {
        writeSettings(settings);
        ASSERT_EQ(startPlugin(), 0);
    }

    // One run through the broadcast command, pumped until it has ended.
    static bool updateAndWait() {
        broadcast("@Skimlet.update");
        return pumpUntil([] { return !updateRunning(); });
    }

    static bool waitForRunEnd() {
        return pumpUntil([] { return !updateRunning(); });
    }

    static std::string eventFor(const std::string& captionAndTitle) {
        const auto handle = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(devhost::pluginWindow()));
        return "@Chimebox.addevent " + std::to_string(handle) + " \"" + captionAndTitle + "\"";
    }
};

TEST_F(UpdateWorkerTest, TimerTickStartsARunOnlyWithTimerUpdate) {
    ScriptedServer server;
    ASSERT_TRUE(server.start(serverAddress(7), {served(rssDocument("Ticked", {{"One", "http://example.org/1"}}))}));
    start(settingsFor({{"News", serverUrl(7, "/feed.xml")}}));

    updateTimerProc(nullptr, WM_TIMER, updateTimerId(), 0);
    EXPECT_FALSE(updateRunning());
    devhost::pumpMessagesFor(settleMs);
    EXPECT_FALSE(server.waitForReplies(1, 0));

    broadcast("@Skimlet.timerupdate");
    ASSERT_TRUE(timerUpdateOn());
    updateTimerProc(nullptr, WM_TIMER, updateTimerId(), 0);
    EXPECT_TRUE(updateRunning());
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(feedView(0).title, "Ticked");
    EXPECT_EQ(feedView(0).items, std::vector<std::string>{"One"});
}

TEST_F(UpdateWorkerTest, StopUpdateDeliversTheBroadcastTheWorkerIsSending) {
    ScriptedServer server;
    ASSERT_TRUE(server.start(serverAddress(0),
                             {served(rssDocument("News", {{"A", "http://example.org/a"}})),
                              served(rssDocument("News", {{"B", "http://example.org/b"},
                                                          {"C", "http://example.org/c"},
                                                          {"A", "http://example.org/a"}}))}));
    start(settingsFor({{"News", serverUrl(0, "/feed.xml")}}, "Skimlet.popupNotify: true\n"));
    ASSERT_TRUE(updateAndWait());
    ASSERT_TRUE(devhost::notificationLines().empty());

    broadcast("@Skimlet.update");
    // Without pumping: the worker ends up in SendMessage to the host window, owned by this thread.
    const DWORD started = GetTickCount();
    while (!(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) && GetTickCount() - started < generousMs)
        Sleep(5);
    ASSERT_TRUE(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) << "the worker sent nothing";
    {
        Watchdog watchdog("stopUpdate while the worker sends a broadcast", generousMs);
        stopUpdate();
    }
    EXPECT_FALSE(updateRunning());
    // The one in flight is delivered; the stop ends the announcing before the next.
    EXPECT_EQ(devhost::notificationLines(), (std::vector<std::string>{eventFor("News: B")}));
}

// What the window shows of one feed through its updates: the items last read stay while an update
// runs (its header marked) and after a failure (the status in the header), a rename shows at
// once, and the next document's new items are those that the kept items lack.
TEST_F(UpdateWorkerTest, AFeedKeepsItsItemsThroughUpdatesAndFailuresAndARenameShowsAtOnce) {
    const std::string first = rssDocument("Channel", {{"A", "http://example.org/a"}, {"B", "http://example.org/b"}});
    // Atom 0.3: well-formed, of no kind the reader knows.
    const std::string atom = "<?xml version=\"1.0\"?><feed version=\"0.3\" xmlns=\"http://purl.org/atom/ns#\"><title>Atom</title></feed>";
    ScriptedServer server;
    ASSERT_TRUE(server.start(testAddress(TestProgram::content_test_2, 0),
                             {served(first), held(), served(atom),
                              served(rssDocument("Channel", {{"C", "http://example.org/c"},
                                                             {"A", "http://example.org/a"},
                                                             {"B", "http://example.org/b"}}))}));
    start(settingsFor({{"News", testUrl(TestProgram::content_test_2, 0, "/feed.xml")}}, "Skimlet.popupNotify: true\n"));
    EXPECT_EQ(shownTitles(), (std::vector<std::string>{"News", "(not updated yet)"}));
    ASSERT_TRUE(updateAndWait());
    EXPECT_EQ(shownTitles(), (std::vector<std::string>{"Channel", "A", "B"}));

    broadcast("@Skimlet.update");
    ASSERT_TRUE(server.waitForReplies(2, generousMs));
    EXPECT_EQ(shownTitles(), (std::vector<std::string>{"Channel...", "A", "B"}));
    stopUpdate();
    EXPECT_EQ(shownTitles(), (std::vector<std::string>{std::string("News") + downloadFailed, "A", "B"}));

    ASSERT_TRUE(updateAndWait());
    const char invalid[] = " - ERROR: Invalid document format";
    EXPECT_EQ(shownTitles(), (std::vector<std::string>{std::string("News") + invalid, "A", "B"}));
    broadcast("@Skimlet.feeds.caption 0 Renamed");
    EXPECT_EQ(shownTitles(), (std::vector<std::string>{std::string("Renamed") + invalid, "A", "B"}));
    EXPECT_TRUE(devhost::notificationLines().empty());

    ASSERT_TRUE(updateAndWait());
    EXPECT_EQ(shownTitles(), (std::vector<std::string>{"Channel", "C", "A", "B"}));
    EXPECT_EQ(devhost::notificationLines(), std::vector<std::string>{eventFor("Renamed: C")});
}

TEST_F(UpdateWorkerTest, WithoutFeedsTheWindowSaysWhereToAddOne) {
    start("Skimlet.feedCount: 0\n");
    EXPECT_EQ(shownTitles(), std::vector<std::string>{"No feeds yet: right-click, Feeds"});
    ASSERT_TRUE(updateAndWait());
    EXPECT_EQ(shownTitles(), std::vector<std::string>{"No feeds yet: right-click, Feeds"});
}

TEST_F(UpdateWorkerTest, EndPluginDuringAHeldDownloadLeavesNoTimerAndNoWorker) {
    ScriptedServer news;
    ScriptedServer later;
    const std::string document = rssDocument("Channel", {{"One", "http://example.org/1"}});
    ASSERT_TRUE(news.start(serverAddress(1), {served(document), served(document), held(), served(document)}));
    ASSERT_TRUE(later.start(serverAddress(2), {served(rssDocument("Later channel", {{"L1", "http://example.org/l1"}}))}));
    // A timer of 0 minutes with timer updates on starts one run after another.
    start(settingsFor({{"News", serverUrl(1, "/feed.xml")}, {"Later", serverUrl(2, "/feed.xml")}},
                      "Skimlet.timer: 0\nSkimlet.timerUpdate: true\n"));
    // The third run's held download holds back no other feed: Later is stored beside it.
    ASSERT_TRUE(pumpUntil([&] { return news.waitForReplies(3, 0) && later.received().size() == 3; }));
    ASSERT_TRUE(pumpUntil([] {
        FeedLock lock;
        return std::strcmp(feedList().at(1).header(), "Later channel") == 0;
    }));
    {
        Watchdog watchdog("endPlugin during a held download", generousMs);
        EXPECT_NE(stopPlugin(), 0);
    }
    EXPECT_FALSE(updateRunning());
    EXPECT_EQ(feedView(0).title, std::string("News") + downloadFailed);
    EXPECT_EQ(feedView(1).title, "Later channel");
    EXPECT_EQ(feedView(1).items, std::vector<std::string>{"L1"});

    ASSERT_TRUE(news.waitForClosed(3, generousMs));
    devhost::pumpMessagesFor(settleMs);
    EXPECT_FALSE(updateRunning());
    EXPECT_FALSE(news.waitForReplies(4, 0));
    later.stop();
    EXPECT_EQ(later.received().size(), 3u);
}

// A settings read replaces the feeds, so it stops a run first; with reconfigureUpdate on, a new
// run follows the read.
TEST_F(UpdateWorkerTest, SettingsReadDuringARunStopsItFirst) {
    ScriptedServer server;
    ASSERT_TRUE(server.start(serverAddress(3), {held(), served(rssDocument("Fresh", {{"F1", "http://example.org/f1"}}))}));
    start(settingsFor({{"News", serverUrl(3, "/feed.xml")}}));
    broadcast("@Skimlet.update");
    ASSERT_TRUE(server.waitForReplies(1, generousMs));
    {
        Watchdog watchdog("a settings read during a held download", generousMs);
        broadcast("@Skimlet.settings.read");
    }
    EXPECT_FALSE(updateRunning());
    EXPECT_EQ(feedView(0).title, "");
    EXPECT_EQ(shownTitles(), (std::vector<std::string>{"News", "(not updated yet)"}));
    ASSERT_TRUE(server.waitForClosed(1, generousMs));
    devhost::pumpMessagesFor(settleMs);
    EXPECT_FALSE(server.waitForReplies(2, 0));
}

TEST_F(UpdateWorkerTest, SettingsReadDuringARunStartsANewRunWithReconfigureUpdate) {
    ScriptedServer server;
    ASSERT_TRUE(server.start(serverAddress(4), {held(), served(rssDocument("Fresh", {{"F1", "http://example.org/f1"}}))}));
    // The start's own read starts the first run.
    start(settingsFor({{"News", serverUrl(4, "/feed.xml")}}, "Skimlet.reconfigureUpdate: true\n"));
    ASSERT_TRUE(server.waitForReplies(1, generousMs));
    {
        Watchdog watchdog("a settings read during a held download", generousMs);
        contentReadSettings();
    }
    ASSERT_TRUE(pumpUntil([] { return !updateRunning() && feedView(0).title == "Fresh"; }));
    EXPECT_EQ(feedView(0).items, std::vector<std::string>{"F1"});
    server.stop();
    EXPECT_EQ(server.received().size(), 2u);
}

// Sends one message to a window from a thread of its own, as another thread or program does; the
// send returns once the window's thread has handled the message.
class ThreadSender {
public:
    ThreadSender(HWND target, UINT sent, const char* command)
        : window(target), message(sent), text(command) {
        if (!thread.start(send, this))
            ADD_FAILURE() << "no sending thread";
    }
    ThreadSender(const ThreadSender&) = delete;
    ThreadSender& operator=(const ThreadSender&) = delete;

    // True once the send has returned after the window's thread handled the message; false for a
    // window that was gone first.
    bool handled(DWORD timeoutMs) {
        return thread.started() && WaitForSingleObject(thread.get(), timeoutMs) == WAIT_OBJECT_0 && delivered;
    }

private:
    static DWORD WINAPI send(void* sender) {
        ThreadSender* self = static_cast<ThreadSender*>(sender);
        DWORD_PTR result = 0;
        self->delivered = SendMessageTimeoutA(self->window, self->message, 0, reinterpret_cast<LPARAM>(self->text),
                                              SMTO_NORMAL, 4 * generousMs, &result) != 0;
        return 0;
    }

    HWND window;
    UINT message;
    const char* text;
    bool delivered = false; // written by the thread, read after it has ended
    WorkerThread thread;    // last, so it is joined before the fields it uses go
};

// Until a message sent by another thread waits for this one, which leaves it waiting.
bool sentMessageWaiting() {
    const DWORD started = GetTickCount();
    while (!(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE)) {
        if (GetTickCount() - started >= generousMs)
            return false;
        Sleep(5);
    }
    return true;
}

// The two ways a settings read reaches the window from elsewhere while it waits for the worker.
struct DeliveredRead {
    const char* name;
    UINT message;
    const char* text;           // the broadcast's command, null for none
    int duringShutdown; // the feed server of each test, as the number of its address
    int duringRead;
};
const DeliveredRead deliveredReads[] = {
    {"SettingsReadCommand", HOST_MSG_BROADCAST, "@Skimlet.settings.read", 14, 15},
    {"Reconfigure", HOST_MSG_RECONFIGURE, nullptr, 16, 17},
};

void PrintTo(const DeliveredRead& read, std::ostream* out) {
    *out << read.name;
}

class DeliveredReadTest : public UpdateWorkerTest, public ::testing::WithParamInterface<DeliveredRead> {};

// Shutdown has begun: the read's frame part still runs, but nothing may arm a timer or start a
// run that would outlive the library.
TEST_P(DeliveredReadTest, EndPluginWaitingForTheWorkerArmsNoTimerAndStartsNoRun) {
    const DeliveredRead& read = GetParam();
    ScriptedServer server;
    ASSERT_TRUE(server.start(serverAddress(read.duringShutdown), {held()}));
    start(settingsFor({{"News", serverUrl(read.duringShutdown, "/feed.xml")}}, "Skimlet.reconfigureUpdate: true\n"));
    ASSERT_TRUE(server.waitForReplies(1, generousMs));

    ThreadSender sender(frameState()->window, read.message, read.text);
    ASSERT_TRUE(sentMessageWaiting()) << "nothing reached the window thread";
    {
        Watchdog watchdog("endPlugin with a settings read delivered during its wait", generousMs);
        EXPECT_NE(stopPlugin(), 0);
    }
    EXPECT_TRUE(sender.handled(generousMs)) << "the read was not delivered while endPlugin waited";
    EXPECT_FALSE(updateRunning());
    EXPECT_EQ(updateTimerId(), 0u);
    EXPECT_EQ(separatorPen(), nullptr);
    ASSERT_TRUE(server.waitForClosed(1, generousMs));
    devhost::pumpMessagesFor(settleMs);
    EXPECT_FALSE(server.waitForReplies(2, 0)) << "a run started after shutdown had begun";
    EXPECT_FALSE(updateRunning());
}

// The outer read reads the file after its wait, so it takes in the one delivered meanwhile:
// the newer file's values are in force, and one run follows, which the stop still reaches.
TEST_P(DeliveredReadTest, ASettingsReadTakesInOneDeliveredDuringItsWait) {
    const DeliveredRead& read = GetParam();
    ScriptedServer server;
    ASSERT_TRUE(server.start(serverAddress(read.duringRead), {held(), held()}));
    start(settingsFor({{"Before", serverUrl(read.duringRead, "/before.xml")}}, "Skimlet.reconfigureUpdate: true\n"));
    ASSERT_TRUE(server.waitForReplies(1, generousMs));

    writeSettings(settingsFor({{"After", serverUrl(read.duringRead, "/after.xml")}, {"Off", "", false}},
                              "Skimlet.reconfigureUpdate: true\nSkimlet.descriptionLines: 2\n"));
    ThreadSender sender(frameState()->window, read.message, read.text);
    ASSERT_TRUE(sentMessageWaiting()) << "nothing reached the window thread";
    {
        Watchdog watchdog("a settings read with another delivered during its wait", generousMs);
        broadcast("@Skimlet.settings.read");
    }
    EXPECT_TRUE(sender.handled(generousMs)) << "the read was not delivered while the first one waited";
    EXPECT_EQ(feedSettings().descriptionLines, 2);
    EXPECT_EQ(feedSettings().lineHeight, 3 * fontHeight) << "measured with a font that is gone";
    // The run that follows the read may have marked the header already.
    const std::vector<std::string> shown = shownTitles();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[0] == "After" || shown[0] == "After...") << shown[0];
    EXPECT_EQ(shown[1], "(not updated yet)");
    EXPECT_NE(updateTimerId(), 0u);

    ASSERT_TRUE(server.waitForReplies(2, generousMs)) << "no run followed the read";
    EXPECT_TRUE(updateRunning());
    {
        Watchdog watchdog("endPlugin during the run that followed the read", generousMs);
        EXPECT_NE(stopPlugin(), 0);
    }
    EXPECT_FALSE(updateRunning()) << "the stop lost track of the run";
    EXPECT_EQ(updateTimerId(), 0u);
    ASSERT_TRUE(server.waitForClosed(2, generousMs));
    devhost::pumpMessagesFor(settleMs);
    server.stop();
    EXPECT_EQ(requestedPaths(server), (std::vector<std::string>{"/before.xml", "/after.xml"}));
}

INSTANTIATE_TEST_SUITE_P(Messages, DeliveredReadTest, ::testing::ValuesIn(deliveredReads),
                         [](const ::testing::TestParamInfo<DeliveredRead>& param) { return param.param.name; });

// The stop that a settings read begins with ends the run it was asked for in vain: the request
// is carried out once the read is done.
TEST_F(UpdateWorkerTest, AnUpdateAskedForWhileASettingsReadWaitsRunsAfterTheRead) {
    ScriptedServer server;
    ASSERT_TRUE(server.start(serverAddress(18), {held(), served(rssDocument("Fresh", {{"F1", "http://example.org/f1"}}))}));
    start(settingsFor({{"News", serverUrl(18, "/feed.xml")}}));
    broadcast("@Skimlet.update");
    ASSERT_TRUE(server.waitForReplies(1, generousMs));

    ThreadSender sender(frameState()->window, HOST_MSG_BROADCAST, "@Skimlet.update");
    ASSERT_TRUE(sentMessageWaiting()) << "nothing reached the window thread";
    {
        Watchdog watchdog("a settings read with an update asked for during its wait", generousMs);
        broadcast("@Skimlet.settings.read");
    }
    EXPECT_TRUE(sender.handled(generousMs));
    ASSERT_TRUE(pumpUntil([] { return !updateRunning() && feedView(0).title == "Fresh"; }, generousMs))
        << "the update asked for during the wait never ran";
    devhost::pumpMessagesFor(settleMs);
    server.stop();
    EXPECT_EQ(server.received().size(), 2u);
}

// Shutdown refuses every start until the plugin is started again: the next start reads, arms
// and updates as the first did.
TEST_F(UpdateWorkerTest, APluginStartedAgainAfterEndPluginReadsAndUpdates) {
    ScriptedServer server;
    ASSERT_TRUE(server.start(serverAddress(13), {served(rssDocument("Again", {{"A1", "http://example.org/a1"}}))}));
    const std::string settings =
        settingsFor({{"News", serverUrl(13, "/feed.xml")}}, "Skimlet.reconfigureUpdate: true\n");
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(start(settings));
        EXPECT_NE(updateTimerId(), 0u);
        ASSERT_TRUE(pumpUntil([&] { return server.waitForReplies(round, 0) && !updateRunning(); }, generousMs))
            << "the start's read started no run";
        EXPECT_EQ(feedView(0).title, "Again");
        ASSERT_NE(stopPlugin(), 0);
        devhost::stopRuntime();
        runtimeUp = false;
    }
}

TEST_F(UpdateWorkerTest, WindowThreadKeepsWorkingWhileADownloadIsHeld) {
    ScriptedServer server;
    ASSERT_TRUE(server.start(serverAddress(5), {held()}));
    start(settingsFor({{"Held", serverUrl(5, "/feed.xml")}, {"Other", serverUrl(6, "/feed.xml")}},
                      "Skimlet.width: 200\nSkimlet.height: 200\n"));
    broadcast("@Skimlet.update");
    ASSERT_TRUE(server.waitForReplies(1, generousMs));
    {
        Watchdog watchdog("commands and paints during a held download", generousMs);
        ASSERT_TRUE(pumpUntil([] { return frameState()->surface.get() != nullptr; }, generousMs / 2));
        broadcast("@Skimlet.feeds.toggle 1");
        EXPECT_EQ(shownTitles(), (std::vector<std::string>{"Held...", "(not updated yet)"}));
        // The toggle posted a redraw, which drops the picture; the paint that follows composes it again.
        MSG redraw;
        ASSERT_TRUE(PeekMessageA(&redraw, frameState()->window, FRAME_MSG_REDRAW, FRAME_MSG_REDRAW, PM_REMOVE));
        DispatchMessageA(&redraw);
        EXPECT_EQ(frameState()->surface.get(), nullptr);
        EXPECT_TRUE(pumpUntil([] { return frameState()->surface.get() != nullptr; }, generousMs / 2));
    }
    EXPECT_TRUE(updateRunning());
    Watchdog watchdog("stopUpdate during a held download", generousMs);
    stopUpdate();
}

// Servers that never answer: no shutdown of the client's own ends their silence, so only the
// fetcher's abort can end the run that waits on them.

ScriptedReply silent() {
    ScriptedReply reply;
    reply.silent = true;
    return reply;
}

TEST_F(UpdateWorkerTest, SettingsReadReturnsPromptlyWhileAFeedServerStaysSilent) {
    ScriptedServer server;
    ASSERT_TRUE(server.start(serverAddress(8), {silent()}));
    start(settingsFor({{"Silent", serverUrl(8, "/feed.xml")}}));
    broadcast("@Skimlet.update");
    ASSERT_TRUE(server.waitForReplies(1, generousMs));
    {
        Watchdog watchdog("a settings read while a feed's server stays silent", generousMs);
        broadcast("@Skimlet.settings.read");
    }
    EXPECT_FALSE(updateRunning());
    EXPECT_EQ(shownTitles(), (std::vector<std::string>{"Silent", "(not updated yet)"}));
}

// The other feeds are stored while a server stays silent; a stop then ends the silent one's
// download and contacts no feed again.
TEST_F(UpdateWorkerTest, EndPluginReturnsPromptlyWhileAFeedServerStaysSilent) {
    ScriptedServer server;
    ScriptedServer later;
    ASSERT_TRUE(server.start(serverAddress(9), {silent()}));
    ASSERT_TRUE(later.start(serverAddress(10), {served(rssDocument("Later", {{"L1", "http://example.org/l1"}}))}));
    start(settingsFor({{"Silent", serverUrl(9, "/feed.xml")}, {"Later", serverUrl(10, "/feed.xml")}}));
    broadcast("@Skimlet.update");
    ASSERT_TRUE(server.waitForReplies(1, generousMs));
    ASSERT_TRUE(pumpUntil([] { return feedView(1).title == "Later"; }));
    {
        Watchdog watchdog("endPlugin while a feed's server stays silent", generousMs);
        stopPlugin();
    }
    EXPECT_FALSE(updateRunning());
    EXPECT_EQ(feedView(0).title, std::string("Silent") + downloadFailed);
    EXPECT_EQ(feedView(1).items, std::vector<std::string>{"L1"});
    devhost::pumpMessagesFor(settleMs);
    later.stop();
    EXPECT_EQ(later.received().size(), 1u) << "a feed was contacted again after endPlugin";
}

TEST_F(UpdateWorkerTest, EndPluginDuringAConnectThatNeverCompletesReturnsPromptly) {
    ScriptedServer neverAccepting;
    ScriptedServer second;
    ASSERT_TRUE(neverAccepting.startNeverAccepting(serverAddress(11)));
    ASSERT_TRUE(second.start(serverAddress(12), {served(rssDocument("Second", {{"S1", "http://example.org/s1"}}))}));
    start(settingsFor({{"Pending", serverUrl(11, "/feed.xml")}, {"Second", serverUrl(12, "/feed.xml")}}));
    broadcast("@Skimlet.update");
    // The pending connect holds back no other feed.
    ASSERT_TRUE(pumpUntil([] { return feedView(1).title == "Second"; }));
    ASSERT_TRUE(updateRunning());
    {
        Watchdog watchdog("endPlugin while a feed's connect is pending", generousMs);
        stopPlugin();
    }
    EXPECT_FALSE(updateRunning());
    EXPECT_EQ(feedView(0).title, std::string("Pending") + downloadFailed);
    devhost::pumpMessagesFor(settleMs);
    second.stop();
    EXPECT_EQ(second.received().size(), 1u) << "a feed was contacted again after endPlugin";
}

} // namespace
