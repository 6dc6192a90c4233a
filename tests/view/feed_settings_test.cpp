// The feed content's settings read and write, through the host's settings file.
#include "content_fixture.h"

#include "engine/feed_model.h"
#include "frame/base_settings_list.h"
#include "host/shell/contract_record.h"
#include "tests/support/listed_settings.h"
#include "view/feed_settings_list.h"
#include "view/feed_settings_record.h"
#include "view/feed_store.h"
#include "view/feed_updates.h"
#include "view/list_view.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace {

using FeedSettingsTest = ContentTest;

// Checks the settings in both directions: a file is written before the plugin starts and the
// feeds, settings, display lines and separator pen are compared with it, then broadcasts make the
// plugin read or write again. Written files are split into lines so that the order can be compared
// as well as the content. One test looks instead at the requests the host recorded and matches
// them with the plugin's own lists of keys.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line))
        lines.push_back(line);
    return lines;
}

// Reads the colour back from GDI. The description starts zeroed and zero is black, so a failed
// call looks like a black pen: a test that expects black has to rule out a null pen first.
COLORREF penColour(HPEN pen) {
    LOGPEN description = {};
    GetObjectA(pen, sizeof description, &description);
    return description.lopnColor;
}

TEST_F(FeedSettingsTest, WithoutAFileEverythingHasItsDefault) {
    ASSERT_EQ(startPlugin(), 0);
    const FeedSettings& settings = feedSettings();
    EXPECT_EQ(feedList().count(), 0);
    // An empty feed list still gives one display line, the hint for the user.
    ASSERT_EQ(displayLineCount(), 1);
    EXPECT_STREQ(displayLineAt(0).title, "No feeds yet: right-click, Feeds");
    EXPECT_EQ(settings.timerMinutes, 10);
    EXPECT_FALSE(settings.showTitlebar);
    EXPECT_EQ(settings.scrollSpeed, 1);
    EXPECT_FALSE(settings.popupNotify);
    EXPECT_EQ(settings.descriptionLines, 0);
    EXPECT_EQ(settings.margin.left, 10);
    EXPECT_EQ(settings.margin.top, 10);
    EXPECT_EQ(settings.margin.right, 10);
    EXPECT_EQ(settings.margin.bottom, 10);
    EXPECT_FALSE(timerUpdateOn());
    EXPECT_FALSE(settings.reconfigureUpdate);
    // The host has no element for an empty style name, so the separator is black.
    EXPECT_EQ(settings.listStyle, nullptr);
    EXPECT_EQ(settings.selectStyle, nullptr);
    EXPECT_EQ(settings.descriptionStyle, nullptr);
    ASSERT_NE(separatorPen(), nullptr);
    EXPECT_EQ(penColour(separatorPen()), RGB(0, 0, 0));
    EXPECT_EQ(settings.fontHeight, 12);
    // One title row of 12 and no description rows.
    EXPECT_EQ(settings.lineHeight, 12);
    // The timer exists even with no feeds and with the timer switch off.
    EXPECT_NE(updateTimerId(), 0u);
}

TEST_F(FeedSettingsTest, FeedsMissingFromTheFileExistWithDefaults) {
    writeSettings("Skimlet.feedCount: 3\n"
                  "Skimlet.feed[1].enabled: true\n"
                  "Skimlet.feed[1].caption: First\n"
                  "Skimlet.feed[1].url: http://example.org/one\n"
                  "Skimlet.feed[1].maxItems: 5\n"
                  "Skimlet.feed[3].enabled: true\n"
                  "Skimlet.feed[3].caption: Third\n"
                  "Skimlet.feed[3].url: http://example.org/three\n");
    ASSERT_EQ(startPlugin(), 0);
    // The count comes from feedCount alone: feed[2] has no line in the file and still gets its
    // place between the other two.
    ASSERT_EQ(feedList().count(), 3);
    const Feed& first = feedList().at(0);
    EXPECT_STREQ(first.caption(), "First");
    EXPECT_STREQ(first.url(), "http://example.org/one");
    EXPECT_TRUE(first.enabled);
    EXPECT_EQ(first.maxItems, 5);
    const Feed& second = feedList().at(1);
    EXPECT_STREQ(second.caption(), "");
    EXPECT_STREQ(second.url(), "");
    EXPECT_FALSE(second.enabled);
    EXPECT_EQ(second.maxItems, 20);
    EXPECT_STREQ(feedList().at(2).caption(), "Third");
    // One header per enabled feed, showing its caption and a hint until an update reaches it.
    ASSERT_EQ(displayLineCount(), 4);
    EXPECT_STREQ(displayLineAt(0).title, "First");
    EXPECT_STREQ(displayLineAt(1).title, "(not updated yet)");
    EXPECT_STREQ(displayLineAt(2).title, "Third");
    EXPECT_STREQ(displayLineAt(3).title, "(not updated yet)");

    // The write must store the second feed's defaults too, although the file had no line for it.
    broadcast("@Skimlet.settings.write");
    const std::string written = readFile(settingsPath());
    for (const char* line : {"Skimlet.feed[2].enabled: false", "Skimlet.feed[2].caption: ", "Skimlet.feed[2].url: ",
                             "Skimlet.feed[2].maxItems: 20"})
        EXPECT_NE(written.find(line), std::string::npos) << line << "\n" << written;
}

TEST_F(FeedSettingsTest, FeedCountOfZeroOrBelowGivesNoFeeds) {
    for (const char* count : {"0", "-2"}) {
        // The line for feed[1] is there to show that a feed's own keys do not bring it into being.
        writeSettings(std::string("Skimlet.feedCount: ") + count + "\nSkimlet.feed[1].enabled: true\n");
        ASSERT_EQ(startPlugin(), 0);
        EXPECT_EQ(feedList().count(), 0) << count;
        // Stops the plugin so that the next count gets a fresh start. The framework calls TearDown
        // once more at the end, so it has to bear a second call.
        TearDown();
    }
}

TEST_F(FeedSettingsTest, LineHeightCountsTheDescriptionRows) {
    writeSettings("Skimlet.descriptionLines: 2\n");
    ASSERT_EQ(startPlugin(), 0);
    EXPECT_EQ(feedSettings().fontHeight, 12);
    // The title row and two description rows: 12 * (1 + 2) = 36.
    EXPECT_EQ(feedSettings().lineHeight, 36);
}

TEST_F(FeedSettingsTest, NegativeDescriptionRowsStillGiveALine) {
    writeSettings("Skimlet.descriptionLines: -3\n");
    ASSERT_EQ(startPlugin(), 0);
    // The plain formula would give 12 * (1 - 3) = -24. Only the sign is checked, not which height
    // is used instead.
    EXPECT_GT(feedSettings().lineHeight, 0);
}

TEST_F(FeedSettingsTest, StylesAreLookedUpByNameInAnyCase) {
    writeSettings("Skimlet.style.list: LaBeL\nSkimlet.style.select: buttonpressed\nSkimlet.style.description: nonsense\n");
    ASSERT_EQ(startPlugin(), 0);
    const FeedSettings& settings = feedSettings();
    ASSERT_NE(settings.listStyle, nullptr);
    // This is not the style's text colour; the pen at the end of the test is compared with that
    // one, so mixing up the two would be noticed.
    EXPECT_EQ(settings.listStyle->color, RGB(0, 0, 0x80));
    ASSERT_NE(settings.selectStyle, nullptr);
    EXPECT_EQ(settings.selectStyle->color, RGB(0, 0xff, 0));
    EXPECT_EQ(settings.descriptionStyle, nullptr);
    // The separator takes the list style's text colour.
    EXPECT_EQ(penColour(separatorPen()), RGB(0xff, 0xff, 0));
}

TEST_F(FeedSettingsTest, WriteStoresExactlyTheChangeableKeysAndLeavesTheRestAlone) {
    const std::string before = "# my feeds\n"
                               "Skimlet.timer: 30\n"
                               "Skimlet.feedCount: 2\n"
                               "Skimlet.feed[1].enabled: true\n"
                               "Skimlet.feed[1].caption: News\n"
                               "Skimlet.feed[1].url: http://example.org/news\n"
                               "Skimlet.feed[1].maxItems: 7\n"
                               "Skimlet.feed[2].enabled: true\n"
                               "Skimlet.feed[2].caption: Science\n"
                               "Skimlet.feed[2].url: http://example.org/science\n"
                               "Skimlet.feed[2].maxItems: 9\n"
                               "Skimlet.style.list: label\n"
                               "Other.plugin.key: untouched\n"
                               "Skimlet.x: 100\n";
    writeSettings(before);
    ASSERT_EQ(startPlugin(), 0);
    // Commands count from 0 and keys from 1, so this changes feed[1] and the next three change
    // feed[2]. Together with the timer switch, every kind of key that the feed content writes back
    // is changed once.
    broadcast("@Skimlet.feeds.toggle 0");
    broadcast("@Skimlet.feeds.caption 1 Morning news");
    broadcast("@Skimlet.feeds.maxitems 1 15");
    broadcast("@Skimlet.feeds.url 1 http://example.org/morning");
    broadcast("@Skimlet.timerupdate");
    broadcast("@Skimlet.settings.write");

    const std::vector<std::string> after = linesOf(readFile(settingsPath()));
    const std::vector<std::string> expected = {"# my feeds",
                                               "Skimlet.timer: 30",
                                               "Skimlet.feedCount: 2",
                                               "Skimlet.feed[1].enabled: false",
                                               "Skimlet.feed[1].caption: News",
                                               "Skimlet.feed[1].url: http://example.org/news",
                                               "Skimlet.feed[1].maxItems: 7",
                                               "Skimlet.feed[2].enabled: true",
                                               "Skimlet.feed[2].caption: Morning news",
                                               "Skimlet.feed[2].url: http://example.org/morning",
                                               "Skimlet.feed[2].maxItems: 15",
                                               "Skimlet.style.list: label",
                                               "Other.plugin.key: untouched",
                                               "Skimlet.x: 100"};
    // Has to stop the test on failure: the loop and the iterator below reach expected.size() lines
    // into the file.
    ASSERT_GE(after.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(after[i], expected[i]) << "line " << i + 1;
    // What was not in the file is appended: the frame's geometry and the timer switch.
    std::vector<std::string> appended(after.begin() + static_cast<long>(expected.size()), after.end());
    // Sorted because the order of appended lines is not part of the check.
    std::sort(appended.begin(), appended.end());
    // Skimlet.x is missing here because it already had a line. Keys that are only read, such as
    // descriptionLines, must not appear even though the file lacks them.
    EXPECT_EQ(appended, (std::vector<std::string>{"Skimlet.height: 100", "Skimlet.timerUpdate: true",
                                                  "Skimlet.width: 100", "Skimlet.y: 100"}));

    // Reading again brings back exactly what was written.
    broadcast("@Skimlet.settings.read");
    // The commands changed only memory and the file, so a read that restores these values proves
    // that the file holds them.
    ASSERT_EQ(feedList().count(), 2);
    EXPECT_FALSE(feedList().at(0).enabled);
    EXPECT_STREQ(feedList().at(1).caption(), "Morning news");
    EXPECT_EQ(feedList().at(1).maxItems, 15);
    EXPECT_TRUE(timerUpdateOn());
}

// A read asks for every listed key once, by the host function of its kind, each feed's keys for
// every feed; a write stores exactly the keys listed as written back.
TEST_F(FeedSettingsTest, ReadAndWriteAskForTheListedKeysByTheirKinds) {
    writeSettings("Skimlet.feedCount: 2\n");
    ASSERT_EQ(startPlugin(), 0);
    // The start has already read the settings; without this its requests would be counted along
    // with those of the broadcast.
    devhost::forgetContractRecord();
    broadcast("@Skimlet.settings.read");
    broadcast("@Skimlet.settings.write");

    std::vector<ListedSetting> listed = {LISTED_SETTINGS(BASE_SETTINGS_LIST) LISTED_SETTINGS(FEED_SETTINGS_LIST)};
    const std::vector<ListedSetting> eachFeed = {LISTED_SETTINGS(ONE_FEED_SETTINGS_LIST)};
    for (const char* position : {"1", "2"}) {
        // Taken by value, as the key is replaced by the one for this position while the list
        // itself must stay usable for the next.
        for (ListedSetting setting : eachFeed) {
            setting.key = keyAtPosition(setting.key, position);
            listed.push_back(setting);
        }
    }
    std::vector<std::string> expected;
    for (const ListedSetting& setting : listed) {
        // Written in the form the recorded requests get below: function, blank, full key with its
        // colon.
        expected.push_back(std::string(setting.readFunction) + " Skimlet." + setting.key + ":");
        if (setting.written)
            expected.push_back(std::string(setting.writeFunction) + " Skimlet." + setting.key + ":");
    }
    std::vector<std::string> asked;
    for (const devhost::SettingsRequest& request : devhost::settingsRequests())
        asked.push_back(request.function + " " + request.key);
    // Sorting drops the order of the requests but keeps duplicates, so a key asked for twice still
    // fails the comparison.
    std::sort(expected.begin(), expected.end());
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, expected);
}

TEST_F(FeedSettingsTest, ASettingsReadReplacesTheTimer) {
    ASSERT_EQ(startPlugin(), 0);
    const UINT_PTR first = updateTimerId();
    ASSERT_NE(first, 0u);
    broadcast("@Skimlet.settings.read");
    EXPECT_NE(updateTimerId(), 0u);
    // The old timer is gone: killing it again fails.
    if (updateTimerId() != first) {
        EXPECT_FALSE(KillTimer(nullptr, first));
    }
}

} // namespace
