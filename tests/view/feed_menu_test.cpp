// The feed menu and the feed commands on the plugin running in this program: the menu tree the
// host records, each command word's argument rules, and menu choices reaching the commands.
// Winsock's header must come before windows.h.
#include "tests/support/scripted_server.h"

#include "content_fixture.h"

#include "engine/feed_lock.h"
#include "engine/feed_model.h"
#include "engine/update_worker.h"
#include "frame/frame_state.h"
#include "host/host_runtime.h"
#include "view/feed_settings_record.h"
#include "host/shell/host_menu.h"
#include "view/feed_store.h"
#include "view/feed_updates.h"

#include <string>
#include <vector>

namespace {

// Checks commands and menu choices by turning the plugin's whole state into one string. A test
// writes the three feeds below as settings, starts the plugin and gives the feeds items; a
// broadcast or a menu choice then changes them, and summary() is compared with the text expected.
// The table tests run all their cases on one running plugin, so they depend on reset() putting the
// file's state back between cases. UpdateCommandTest starts the plugin against a scripted server
// instead and asks whether an update run is going on.
std::string threeFeeds(const std::string& overrides = "") {
    // Overrides stand in front because the first line of a key has to win: serveNewsFrom() passes
    // a feed[1].url that also appears below as u0, and its server is asked only if the earlier
    // line counts.
    return overrides +
           "Skimlet.x: 0\nSkimlet.y: 0\nSkimlet.width: 200\nSkimlet.height: 200\n"
           "Skimlet.feedCount: 3\n"
           "Skimlet.feed[1].enabled: true\nSkimlet.feed[1].caption: News\nSkimlet.feed[1].url: u0\n"
           "Skimlet.feed[1].maxItems: 20\n"
           "Skimlet.feed[2].enabled: false\nSkimlet.feed[2].caption: Science\nSkimlet.feed[2].url: u1\n"
           "Skimlet.feed[2].maxItems: 5\n"
           "Skimlet.feed[3].enabled: true\nSkimlet.feed[3].caption: Weather\nSkimlet.feed[3].maxItems: 150\n";
}

// Adds to what the feed already holds and clears nothing, so a second call without a settings read
// between would double the items. With a limit of 150, News is expected to show 30 items, not 60.
void giveItems(int32_t feedIndex, int count) {
    {
        // Held over the whole block, so that the items, the update marks and the display list
        // change as one step for other holders of the lock.
        FeedLock lock;
        Feed& feed = feedList().at(feedIndex);
        for (int i = 0; i < count; ++i) {
            auto item = std::make_unique<FeedItem>();
            item->title.set(("item " + std::to_string(i)).c_str());
            feed.addItem(std::move(item));
        }
        // As an update leaves a feed that it has read.
        feed.beginUpdate();
        feed.endUpdate();
        // summary() counts display lines, not feed items, so the new items have to be brought into
        // the list before it is called.
        rebuildDisplayList();
    }
}

// The feeds as the commands leave them, then what the window shows: each header's text with
// the number of item lines under it.
std::string summary() {
    // One lock for both loops: the feeds and the lines shown come from the same moment.
    FeedLock lock;
    std::string text;
    for (int32_t i = 0; i < feedList().count(); ++i) {
        const Feed& feed = feedList().at(i);
        text += "\"" + std::string(feed.caption()) + "\" " + (feed.enabled ? "on " : "off ") +
                std::to_string(feed.maxItems) + " \"" + feed.url() + "\"; ";
    }
    text += std::string("timer ") + (timerUpdateOn() ? "on" : "off") + "; shown";
    // A header's count is known only when the next header comes, so it is written late. News sets
    // the count to 0, its lines raise it to 20, and Weather's header first writes \"+20\". The -1
    // keeps the first header from writing a count for nothing before it.
    int items = -1; // under the header last seen
    for (int32_t i = 0; i < displayLineCount(); ++i) {
        if (!displayLineAt(i).isHeader) {
            ++items;
            continue;
        }
        if (items >= 0)
            text += "+" + std::to_string(items);
        text += std::string(" ") + displayLineAt(i).title;
        items = 0;
    }
    // The last header has no successor to write its count. With no header at all the text ends at
    // \"shown\".
    if (items >= 0)
        text += "+" + std::to_string(items);
    return text;
}

std::string rightClickMenu() {
    // SendMessageA returns only after the window has handled the click, so the tree read next is
    // the one this click built. Tests that choose a menu entry call this first for the same
    // reason.
    SendMessageA(frameState()->window, WM_RBUTTONUP, 0, MAKELPARAM(50, 50));
    return devhost::lastMenuTree();
}

class FeedMenuTest : public ContentTest {
protected:
    // A failed ASSERT leaves only this function, not the test that called it. Callers therefore
    // wrap the call in ASSERT_NO_FATAL_FAILURE, or they would go on with no plugin running.
    void start(const std::string& overrides = "") {
        writeSettings(threeFeeds(overrides));
        ASSERT_EQ(startPlugin(), 0);
        giveFeedItems();
    }
    // News 30 items, Science 4, Weather 3.
    static void giveFeedItems() {
        // News gets more items than its limit of 20, the other two fewer than theirs (4 of 5, 3 of
        // 150). A changed limit thus shows up in the count, and the three feeds can be told apart
        // by number.
        giveItems(0, 30);
        giveItems(1, 4);
        giveItems(2, 3);
    }
    // Back to the feeds of the file, items given again.
    static void reset() {
        // The read has to come first, since it replaces the feeds and drops their old items. It
        // also turns the timer switch off again: the file has no timerUpdate line, and the default
        // is off.
        broadcast("@Skimlet.settings.read");
        giveFeedItems();
    }
};

// The state after start() without overrides: News is cut from 30 items to its limit of 20, Science
// is off and so has no header, and Weather shows all 3.
const char* const BASE = "\"News\" on 20 \"u0\"; \"Science\" off 5 \"u1\"; \"Weather\" on 150 \"\"; timer off; "
                         "shown News+20 Weather+3";

TEST_F(FeedMenuTest, MenuShowsEveryFeedWithItsCurrentState) {
    ASSERT_NO_FATAL_FAILURE(start("Skimlet.timerUpdate: true\n"));
    // Only the difference is compared, so menus counted before this point do not matter.
    const int shownBefore = devhost::menusShown();
    // Menu entries and commands count feeds from 0, the settings keys from 1: feed[1] is
    // Skimlet_IDFeed0. Weather's 150 is listed unchanged although the range ends at 100; the range
    // takes effect when a number is chosen, not when the menu is built.
    EXPECT_EQ(rightClickMenu(),
              "menu \"Skimlet\" [Skimlet_IDMain]\n"
              "  submenu \"Feeds\" [Skimlet_IDFeeds]\n"
              "    submenu \"News\" [Skimlet_IDFeed0]\n"
              "      item [x] \"enabled\" -> \"@Skimlet.feeds.toggle 0\"\n"
              "      text \"caption\" = \"News\" -> \"@Skimlet.feeds.caption 0\"\n"
              "      text \"url\" = \"u0\" -> \"@Skimlet.feeds.url 0\"\n"
              "      number \"max items\" = 20 (0..100) -> \"@Skimlet.feeds.maxitems 0\"\n"
              "    submenu \"Science\" [Skimlet_IDFeed1]\n"
              "      item [ ] \"enabled\" -> \"@Skimlet.feeds.toggle 1\"\n"
              "      text \"caption\" = \"Science\" -> \"@Skimlet.feeds.caption 1\"\n"
              "      text \"url\" = \"u1\" -> \"@Skimlet.feeds.url 1\"\n"
              "      number \"max items\" = 5 (0..100) -> \"@Skimlet.feeds.maxitems 1\"\n"
              "    submenu \"Weather\" [Skimlet_IDFeed2]\n"
              "      item [x] \"enabled\" -> \"@Skimlet.feeds.toggle 2\"\n"
              "      text \"caption\" = \"Weather\" -> \"@Skimlet.feeds.caption 2\"\n"
              "      text \"url\" = \"\" -> \"@Skimlet.feeds.url 2\"\n"
              "      number \"max items\" = 150 (0..100) -> \"@Skimlet.feeds.maxitems 2\"\n"
              "  separator\n"
              "  item [x] \"Timer Update\" -> \"@Skimlet.timerupdate\"\n"
              "  item [ ] \"Force Update!\" -> \"@Skimlet.update\"\n"
              "  separator\n"
              "  submenu \"Settings\" [Skimlet_IDSettings]\n"
              "    item [ ] \"read settings\" -> \"@Skimlet.settings.read\"\n"
              "    item [ ] \"write settings\" -> \"@Skimlet.settings.write\"\n"
              "    item [ ] \"edit settings\" -> \"@Skimlet.settings.edit\"\n"
              "  item [ ] \"About\" -> \"@Skimlet.about\"\n");
    EXPECT_EQ(devhost::menusShown(), shownBefore + 1);

    // Built anew on every opening: the state of that moment.
    broadcast("@Skimlet.feeds.toggle 0");
    // The new caption must turn up twice in the next tree, as the submenu's title and as the value
    // of its caption entry.
    broadcast("@Skimlet.feeds.caption 1 Morning news");
    broadcast("@Skimlet.feeds.maxitems 2 7");
    broadcast("@Skimlet.timerupdate");
    const std::string tree = rightClickMenu();
    EXPECT_NE(tree.find("    submenu \"News\" [Skimlet_IDFeed0]\n"
                        "      item [ ] \"enabled\" -> \"@Skimlet.feeds.toggle 0\"\n"),
              std::string::npos)
        << tree;
    EXPECT_NE(tree.find("    submenu \"Morning news\" [Skimlet_IDFeed1]\n"
                        "      item [ ] \"enabled\" -> \"@Skimlet.feeds.toggle 1\"\n"
                        "      text \"caption\" = \"Morning news\" -> \"@Skimlet.feeds.caption 1\"\n"),
              std::string::npos)
        << tree;
    EXPECT_NE(tree.find("      number \"max items\" = 7 (0..100) -> \"@Skimlet.feeds.maxitems 2\"\n"), std::string::npos)
        << tree;
    // The override had switched the timer on, so the single command leaves it off and the mark is
    // gone.
    EXPECT_NE(tree.find("  item [ ] \"Timer Update\" -> \"@Skimlet.timerupdate\"\n"), std::string::npos) << tree;
}

TEST_F(FeedMenuTest, MenuWithoutFeedsKeepsItsEntries) {
    // start() cannot be used here: it gives items to feeds 0 to 2, and this plugin has none.
    writeSettings("Skimlet.feedCount: 0\n");
    ASSERT_EQ(startPlugin(), 0);
    EXPECT_EQ(rightClickMenu(),
              "menu \"Skimlet\" [Skimlet_IDMain]\n"
              "  submenu \"Feeds\" [Skimlet_IDFeeds]\n"
              "  separator\n"
              "  item [ ] \"Timer Update\" -> \"@Skimlet.timerupdate\"\n"
              "  item [ ] \"Force Update!\" -> \"@Skimlet.update\"\n"
              "  separator\n"
              "  submenu \"Settings\" [Skimlet_IDSettings]\n"
              "    item [ ] \"read settings\" -> \"@Skimlet.settings.read\"\n"
              "    item [ ] \"write settings\" -> \"@Skimlet.settings.write\"\n"
              "    item [ ] \"edit settings\" -> \"@Skimlet.settings.edit\"\n"
              "  item [ ] \"About\" -> \"@Skimlet.about\"\n");
}

struct CommandCase {
    const char* command; // behind the prefix
    // The full summary() after the command, or BASE where the command must change nothing.
    const char* expected;
};

// No entry may start an update, because the loop also expects that none is running. In
// \"feeds.togglefeeds.maxitems 0 5\" the toggle finds no digits behind it and takes feed 0, then
// maxitems sets the same feed to 5: News ends as \"off 5\". In \"feeds.maxitems 0 5feeds.caption 1
// X\" the search goes on directly behind the word maxitems, where \" 0 5\" comes first, so the
// caption is not reached.
const CommandCase commandCases[] = {
    // feeds.toggle: the index after the word, blanks skipped; no digits read as 0.
    {"feeds.toggle 7", BASE},
    {"feeds.toggle -1", BASE},
    {"feeds.toggle 3", BASE},
    {"feeds.toggle", "\"News\" off 20 \"u0\"; \"Science\" off 5 \"u1\"; \"Weather\" on 150 \"\"; timer off; "
                     "shown Weather+3"},
    {"feeds.toggle x", "\"News\" off 20 \"u0\"; \"Science\" off 5 \"u1\"; \"Weather\" on 150 \"\"; timer off; "
                       "shown Weather+3"},
    {"feeds.toggle 1", "\"News\" on 20 \"u0\"; \"Science\" on 5 \"u1\"; \"Weather\" on 150 \"\"; timer off; "
                       "shown News+20 Science+4 Weather+3"},
    {"feeds.toggle   2", "\"News\" on 20 \"u0\"; \"Science\" off 5 \"u1\"; \"Weather\" off 150 \"\"; timer off; "
                         "shown News+20"},
    // feeds.maxitems: index and number, both needed; no range limit.
    {"feeds.maxitems 0 150", "\"News\" on 150 \"u0\"; \"Science\" off 5 \"u1\"; \"Weather\" on 150 \"\"; timer off; "
                             "shown News+30 Weather+3"},
    {"feeds.maxitems 0 -5", "\"News\" on -5 \"u0\"; \"Science\" off 5 \"u1\"; \"Weather\" on 150 \"\"; timer off; "
                            "shown News+0 Weather+3"},
    {"feeds.maxitems 2 1", "\"News\" on 20 \"u0\"; \"Science\" off 5 \"u1\"; \"Weather\" on 1 \"\"; timer off; "
                           "shown News+20 Weather+1"},
    {"feeds.maxitems 1 0", "\"News\" on 20 \"u0\"; \"Science\" off 0 \"u1\"; \"Weather\" on 150 \"\"; timer off; "
                           "shown News+20 Weather+3"},
    {"feeds.maxitems 0", BASE},
    {"feeds.maxitems 0 ", BASE},
    {"feeds.maxitems 0 x", BASE},
    {"feeds.maxitems", BASE},
    {"feeds.maxitems 7 5", BASE},
    {"feeds.maxitems -1 5", BASE},
    // feeds.caption: the text is everything after the blank behind the index.
    {"feeds.caption 1 Morning news", "\"News\" on 20 \"u0\"; \"Morning news\" off 5 \"u1\"; \"Weather\" on 150 \"\"; "
                                     "timer off; shown News+20 Weather+3"},
    {"feeds.caption 0 Morning news", "\"Morning news\" on 20 \"u0\"; \"Science\" off 5 \"u1\"; \"Weather\" on 150 "
                                     "\"\"; timer off; shown Morning news+20 Weather+3"},
    {"feeds.caption 1 ", "\"News\" on 20 \"u0\"; \"\" off 5 \"u1\"; \"Weather\" on 150 \"\"; timer off; "
                         "shown News+20 Weather+3"},
    {"feeds.caption 2  two  blanks ", "\"News\" on 20 \"u0\"; \"Science\" off 5 \"u1\"; \" two  blanks \" on 150 "
                                      "\"\"; timer off; shown News+20  two  blanks +3"},
    {"feeds.caption 1", BASE},
    {"feeds.caption", BASE},
    {"feeds.caption 3 X", BASE},
    {"feeds.caption -1 X", BASE},
    // feeds.url: as the caption; the address is not shown.
    {"feeds.url 0 http://example.org/new feed", "\"News\" on 20 \"http://example.org/new feed\"; \"Science\" off 5 "
                                                "\"u1\"; \"Weather\" on 150 \"\"; timer off; shown News+20 Weather+3"},
    {"feeds.url 1 ", "\"News\" on 20 \"u0\"; \"Science\" off 5 \"\"; \"Weather\" on 150 \"\"; timer off; "
                     "shown News+20 Weather+3"},
    {"feeds.url 0", BASE},
    {"feeds.url", BASE},
    {"feeds.url 9 x", BASE},
    // timerupdate.
    {"timerupdate", "\"News\" on 20 \"u0\"; \"Science\" off 5 \"u1\"; \"Weather\" on 150 \"\"; timer on; "
                    "shown News+20 Weather+3"},
    // Words are compared case-sensitively at the start of the text.
    {"Timerupdate", BASE},
    {"FEEDS.TOGGLE 0", BASE},
    {"feeds toggle 0", BASE},
    {" feeds.toggle 0", BASE},
    {"xfeeds.toggle 0", BASE},
    {"", BASE},
    // Each word is tested on what the words matched before it left.
    {"timerupdatefeeds.toggle 1", "\"News\" on 20 \"u0\"; \"Science\" on 5 \"u1\"; \"Weather\" on 150 \"\"; "
                                  "timer on; shown News+20 Science+4 Weather+3"},
    {"feeds.togglefeeds.maxitems 0 5", "\"News\" off 5 \"u0\"; \"Science\" off 5 \"u1\"; \"Weather\" on 150 \"\"; "
                                       "timer off; shown Weather+3"},
    {"feeds.toggle 0timerupdate", "\"News\" off 20 \"u0\"; \"Science\" off 5 \"u1\"; \"Weather\" on 150 \"\"; "
                                  "timer off; shown Weather+3"},
    {"feeds.maxitems 0 5feeds.caption 1 X", "\"News\" on 5 \"u0\"; \"Science\" off 5 \"u1\"; \"Weather\" on 150 "
                                            "\"\"; timer off; shown News+5 Weather+3"},
};

TEST_F(FeedMenuTest, CommandWordsReadTheirArgumentsAsDocumented) {
    ASSERT_NO_FATAL_FAILURE(start());
    // Many cases expect BASE as the sign that nothing happened, which means something only if the
    // start state is BASE too.
    ASSERT_EQ(summary(), BASE);
    for (const CommandCase& c : commandCases) {
        SCOPED_TRACE(std::string("\"") + c.command + "\"");
        broadcast(("@Skimlet." + std::string(c.command)).c_str());
        EXPECT_EQ(summary(), c.expected);
        EXPECT_FALSE(updateRunning());
        // Reached after a failed EXPECT as well, so one wrong case does not spoil those after it.
        reset();
    }
}

TEST_F(FeedMenuTest, TimerUpdateTwiceRestoresTheSwitch) {
    ASSERT_NO_FATAL_FAILURE(start());
    // Starting from both states tells a real flip from a command that just sets one fixed value.
    for (bool initial : {false, true}) {
        setTimerUpdate(initial);
        broadcast("@Skimlet.timerupdate");
        EXPECT_EQ(timerUpdateOn(), !initial);
        broadcast("@Skimlet.timerupdate");
        EXPECT_EQ(timerUpdateOn(), initial);
    }
}

TEST_F(FeedMenuTest, ToggledOffAndOnAFeedShowsItsItemsAgainAtOnce) {
    ASSERT_NO_FATAL_FAILURE(start());
    const std::string before = summary();
    broadcast("@Skimlet.feeds.toggle 0");
    EXPECT_EQ(summary().substr(summary().find("shown")), "shown Weather+3");
    broadcast("@Skimlet.feeds.toggle 0");
    // No items were given between the two toggles, so the feed must have kept its own while it was
    // off.
    EXPECT_EQ(summary(), before);
    EXPECT_STREQ(displayLineAt(20).title, "item 19");
}

struct ChoiceCase {
    const char* path;
    const char* value; // null for plain items
    const char* expected;
};

TEST_F(FeedMenuTest, MenuChoicesSendTheCommands) {
    ASSERT_NO_FATAL_FAILURE(start());
    // The case with 150 shows both limits at work: the menu sends 100, and as News has only 30
    // items, all 30 appear.
    const ChoiceCase cases[] = {
        {"Feeds > News > enabled", nullptr, "\"News\" off 20 \"u0\"; \"Science\" off 5 \"u1\"; \"Weather\" on 150 "
                                            "\"\"; timer off; shown Weather+3"},
        {"Feeds > Science > enabled", nullptr, "\"News\" on 20 \"u0\"; \"Science\" on 5 \"u1\"; \"Weather\" on 150 "
                                               "\"\"; timer off; shown News+20 Science+4 Weather+3"},
        {"Feeds > News > max items", "7", "\"News\" on 7 \"u0\"; \"Science\" off 5 \"u1\"; \"Weather\" on 150 \"\"; "
                                          "timer off; shown News+7 Weather+3"},
        // The menu holds its number inside 0 to 100; the command itself would take 150.
        {"Feeds > News > max items", "150", "\"News\" on 100 \"u0\"; \"Science\" off 5 \"u1\"; \"Weather\" on 150 "
                                            "\"\"; timer off; shown News+30 Weather+3"},
        {"Feeds > News > caption", "Morning", "\"Morning\" on 20 \"u0\"; \"Science\" off 5 \"u1\"; \"Weather\" on 150 "
                                              "\"\"; timer off; shown Morning+20 Weather+3"},
        {"Feeds > Weather > caption", "Morning news", "\"News\" on 20 \"u0\"; \"Science\" off 5 \"u1\"; \"Morning "
                                                      "news\" on 150 \"\"; timer off; shown News+20 Morning news+3"},
        {"Feeds > Weather > caption", "", "\"News\" on 20 \"u0\"; \"Science\" off 5 \"u1\"; \"\" on 150 \"\"; timer "
                                          "off; shown News+20 +3"},
        {"Feeds > Science > url", "http://example.org/science", "\"News\" on 20 \"u0\"; \"Science\" off 5 "
                                                                "\"http://example.org/science\"; \"Weather\" on 150 "
                                                                "\"\"; timer off; shown News+20 Weather+3"},
        {"Timer Update", nullptr, "\"News\" on 20 \"u0\"; \"Science\" off 5 \"u1\"; \"Weather\" on 150 \"\"; timer "
                                  "on; shown News+20 Weather+3"},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.path);
        // Paths name feeds by their caption, so the menu is opened after reset() has undone the
        // renaming of the case before.
        rightClickMenu();
        std::string error;
        ASSERT_TRUE(devhost::chooseMenuPath(devhost::splitMenuPath(c.path), c.value, error)) << error;
        EXPECT_EQ(summary(), c.expected);
        reset();
    }
}

// A feed server that takes the request and then holds the connection without answering, so
// that an update that started stays running until it is stopped. Each test has an address of
// its own: test processes run side by side.
class UpdateCommandTest : public FeedMenuTest {
protected:
    void serveNewsFrom(int n) {
        writeSettings(threeFeeds("Skimlet.feed[1].url: " + serverUrl(n, "/news.xml") + "\n"));
        ScriptedReply hold;
        hold.holdOpen = true;
        // The server listens before the plugin starts, so a connection finds it whenever an update
        // begins. The number passed in selects the address, which is why the two tests use 19 and
        // 20.
        ASSERT_TRUE(server.start(serverAddress(n), {hold}));
        ASSERT_EQ(startPlugin(), 0);
    }
    void TearDown() override {
        // The run goes first, while the connection it may be waiting on still exists, then the
        // server, then the plugin. The base TearDown has to be called by hand because this one
        // overrides it.
        stopUpdate();
        server.stop();
        FeedMenuTest::TearDown();
    }
    ScriptedServer server;
};

TEST_F(UpdateCommandTest, UpdateStartsARunWhateverFollowsTheWord) {
    ASSERT_NO_FATAL_FAILURE(serveNewsFrom(19));
    // The word timerupdate uses up its own \"update\", so alone it flips the switch and starts
    // nothing. In \"timerupdateupdate\" a second \"update\" is left over, which starts the run:
    // both flags are true.
    struct Case {
        const char* command;
        bool starts;
        bool timerUpdate;
    } cases[] = {
        {"@Skimlet.update", true, false},
        {"@Skimlet.updates now", true, false},
        {"@Skimlet.updatefeeds.toggle 9", true, false},
        {"@Skimlet.timerupdateupdate", true, true},
        {"@Skimlet.timerupdate", false, true},
        {"@Skimlet.Update", false, false},
        {"@Skimlet. update", false, false},
        {"@Skimlet.xupdate", false, false},
        {"@Skimlet.upd", false, false},
    };
    int connections = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        setTimerUpdate(false);
        broadcast(c.command);
        // Can be asked right after the broadcast without a race against the run's end, since the
        // server holds the connection and the run cannot finish by itself.
        EXPECT_EQ(updateRunning(), c.starts);
        EXPECT_EQ(timerUpdateOn(), c.timerUpdate);
        if (c.starts) {
            // The server's count goes on through the whole test, so the four starting cases wait
            // for 1, 2, 3 and 4. A run adds one, as News is the only enabled feed with an address.
            ++connections;
            EXPECT_TRUE(server.waitForReplies(connections, 20000)) << "the run asked the feed server for nothing";
        }
        // A run left over from this case would make the next one look as if it had started an
        // update.
        stopUpdate();
        EXPECT_FALSE(updateRunning());
    }
}

TEST_F(UpdateCommandTest, ForceUpdateInTheMenuStartsARun) {
    ASSERT_NO_FATAL_FAILURE(serveNewsFrom(20));
    rightClickMenu();
    std::string error;
    ASSERT_TRUE(devhost::chooseMenuPath(devhost::splitMenuPath("Force Update!"), nullptr, error)) << error;
    EXPECT_TRUE(updateRunning());
    // The server is new for this test, so the first request is number 1.
    EXPECT_TRUE(server.waitForReplies(1, 20000));
}

} // namespace
