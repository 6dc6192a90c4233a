// The display list: which lines the window shows for which feeds.
#include "engine/display_list.h"
#include "engine/feed_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Appends a feed with numbered items and returns a reference to it, taken before the list receives
// the pointer; it is good until the feed leaves the list. An empty title makes the header fall
// back to the caption. The begun and ended update matters: without it a feed with no items would
// show the "(not updated yet)" hint as a second line and the line counts below would be off.
Feed& addFeed(FeedList& feeds, const char* caption, bool enabled, int32_t maxItems, int items, const char* title = "") {
    auto feed = std::make_unique<Feed>(caption, "http://127.0.0.1/", enabled);
    feed->maxItems = maxItems;
    feed->setTitle(title);
    for (int i = 0; i < items; ++i) {
        auto item = std::make_unique<FeedItem>();
        const std::string text = std::string(caption) + " item " + std::to_string(i);
        item->title.set(text.c_str());
        item->link.set(("http://example.org/" + text).c_str());
        feed->addItem(std::move(item));
    }
    // As an update's step leaves a feed that it has read.
    feed->beginUpdate();
    feed->endUpdate();
    Feed& added = *feed;
    feeds.append(std::move(feed));
    return added;
}

// Flattens the list to one string a line, headers marked with "# ", so that a single comparison
// covers order, kind and text.
std::vector<std::string> shownTitles(const DisplayList& lines) {
    std::vector<std::string> titles;
    for (const DisplayLine& line : lines)
        titles.push_back(std::string(line.isHeader ? "# " : "") + line.title);
    return titles;
}

// Each test gets a fresh fixture, so both lists start empty. The lines hold plain pointers to
// texts rather than copies, so a test that changes a feed calls rebuild before it reads lines
// again.
class DisplayListTest : public ::testing::Test {
protected:
    void rebuild() { fillDisplayList(lines, feeds); }
    int32_t lineCount() const { return static_cast<int32_t>(lines.size()); }
    const DisplayLine& line(int32_t i) const { return lines[static_cast<size_t>(i)]; }

    FeedList feeds;
    DisplayList lines;
};

TEST_F(DisplayListTest, EachFeedShowsItsHeaderAndAtMostMaxItems) {
    struct Case {
        int32_t maxItems;
        // The number of items that the feed holds, whatever maxItems lets through. 25 items under
        // a limit of 20 give the header and 20 lines, 21 in all; 0 and -4 leave the header alone;
        // INT32_MAX with 2 items gives 3, which a sum of limit and header in 32 bits would
        // overflow.
        int items;
        int32_t expectedLines;
    } cases[] = {{20, 25, 21}, {20, 3, 4}, {0, 5, 1}, {-4, 5, 1}, {20, 0, 1}, {INT32_MAX, 2, 3}};
    for (const Case& c : cases) {
        // Without this the feeds of earlier cases would count too: the second case would find 21 +
        // 4 lines instead of 4.
        feeds.clear();
        addFeed(feeds, "News", true, c.maxItems, c.items);
        rebuild();
        EXPECT_EQ(lineCount(), c.expectedLines) << "maxItems " << c.maxItems << ", items " << c.items;
        EXPECT_TRUE(line(0).isHeader);
        for (int32_t i = 1; i < lineCount(); ++i) {
            EXPECT_FALSE(line(i).isHeader);
            EXPECT_EQ(std::string(line(i).title), "News item " + std::to_string(i - 1));
        }
    }
}

TEST_F(DisplayListTest, DisabledFeedsAreSkippedAndComeBackWithTheirItems) {
    addFeed(feeds, "A", true, 20, 1);
    // Its items are named after the caption "B", but the header shows the title, so the two differ
    // once the feed is enabled.
    Feed& middle = addFeed(feeds, "B", false, 20, 2, "B channel");
    addFeed(feeds, "C", true, 20, 1);
    rebuild();
    EXPECT_EQ(shownTitles(lines), (std::vector<std::string>{"# A", "A item 0", "# C", "C item 0"}));

    middle.enabled = true;
    rebuild();
    EXPECT_EQ(shownTitles(lines), (std::vector<std::string>{"# A", "A item 0", "# B channel", "B item 0", "B item 1", "# C",
                                                       "C item 0"}));

    feeds.at(0).enabled = false;
    feeds.at(1).enabled = false;
    feeds.at(2).enabled = false;
    rebuild();
    // Feeds that are all disabled give an empty list, not the hint line that a list without any
    // feeds gets.
    EXPECT_EQ(lineCount(), 0);
}

TEST_F(DisplayListTest, HeaderShowsTheCaptionUntilTheFeedHasATitle) {
    Feed& feed = addFeed(feeds, "My caption", true, 20, 0);
    rebuild();
    EXPECT_STREQ(line(0).title, "My caption");
    // The status is joined to the caption as it stands, so it brings its own leading separator.
    // Setting a title afterwards replaces both.
    feed.setErrorTitle(" - ERROR: Document contains no data");
    rebuild();
    EXPECT_STREQ(line(0).title, "My caption - ERROR: Document contains no data");
    feed.setTitle("Channel");
    feed.setLink("http://example.org/");
    feed.setDescription("About");
    rebuild();
    EXPECT_STREQ(line(0).title, "Channel");
    EXPECT_STREQ(line(0).link, "http://example.org/");
    EXPECT_STREQ(line(0).description, "About");
}

// What a feed shows through its updates: the items it last read stay under a header that says
// when an update runs and, after a failure, the status after whatever caption it has by then.
TEST_F(DisplayListTest, AFeedKeepsItsItemsUnderAHeaderThatShowsUpdatesAndFailures) {
    Feed& feed = addFeed(feeds, "Atom", true, 20, 2);
    Feed document("", "", true);
    document.setTitle("Channel");
    auto item = std::make_unique<FeedItem>();
    item->title.set("New");
    document.addItem(std::move(item));
    const char invalid[] = " - ERROR: Invalid document format";
    // The steps build on each other: each starts from the state that the one before left, so their
    // order matters. The dots come and go with beginUpdate and endUpdate, while an error status
    // outlasts the next beginUpdate and goes only when a document is stored. Once there is a
    // title, a new caption no longer shows.
    const struct {
        const char* change;
        std::function<void()> apply;
        std::vector<std::string> shown;
    } steps[] = {
        {"download starts", [&] { feed.beginUpdate(); }, {"# Atom...", "Atom item 0", "Atom item 1"}},
        {"it fails", [&] { feed.endUpdate(); feed.setErrorTitle(invalid); },
         {std::string("# Atom") + invalid, "Atom item 0", "Atom item 1"}},
        {"renamed", [&] { feed.setCaption("Renamed"); },
         {std::string("# Renamed") + invalid, "Atom item 0", "Atom item 1"}},
        {"next download", [&] { feed.beginUpdate(); }, {std::string("# Renamed") + invalid + "...", "Atom item 0", "Atom item 1"}},
        {"renamed meanwhile", [&] { feed.setCaption("Again"); },
         {std::string("# Again") + invalid + "...", "Atom item 0", "Atom item 1"}},
        {"stored", [&] { feed.endUpdate(); feed.takeDocumentFrom(document); }, {"# Channel", "New"}},
        {"renamed with a title", [&] { feed.setCaption("Third"); }, {"# Channel", "New"}},
    };
    for (const auto& step : steps) {
        step.apply();
        rebuild();
        EXPECT_EQ(shownTitles(lines), step.shown) << step.change;
    }
    EXPECT_STREQ(feed.title(), "Channel");
    // Storing exchanges the items: the feed now has the one new item, and the document holds the 2
    // that the feed had.
    EXPECT_EQ(document.itemCount(), 2) << "the items replaced leave with the document";
}

TEST_F(DisplayListTest, HintLinesForNoFeedsAndForAFeedNoUpdateHasReached) {
    rebuild();
    ASSERT_EQ(lineCount(), 1);
    EXPECT_STREQ(line(0).title, "No feeds yet: right-click, Feeds");
    EXPECT_FALSE(line(0).isHeader);
    EXPECT_STREQ(line(0).link, "");

    // Built by hand because addFeed runs an update through, and this feed must not have seen one.
    auto fresh = std::make_unique<Feed>("Fresh", "http://127.0.0.1/", true);
    fresh->maxItems = 20;
    Feed& feed = *fresh;
    feeds.append(std::move(fresh));
    addFeed(feeds, "Read", true, 20, 1);
    rebuild();
    EXPECT_EQ(shownTitles(lines), (std::vector<std::string>{"# Fresh", "(not updated yet)", "# Read", "Read item 0"}));
    EXPECT_STREQ(line(1).link, "") << "the hint opens nothing";
    // A running first update does not remove the hint; only its end does, even when it failed and
    // brought no items, as the last comparison shows.
    feed.beginUpdate();
    rebuild();
    EXPECT_EQ(shownTitles(lines), (std::vector<std::string>{"# Fresh...", "(not updated yet)", "# Read", "Read item 0"}));
    feed.endUpdate();
    feed.setErrorTitle(" - ERROR: Unable to download data from server");
    rebuild();
    EXPECT_EQ(shownTitles(lines), (std::vector<std::string>{"# Fresh - ERROR: Unable to download data from server",
                                                       "# Read", "Read item 0"}));
}

TEST_F(DisplayListTest, BorrowedTextsAreNeverNull) {
    addFeed(feeds, "", true, 20, 0);
    // An item with no text set at all, under a header whose caption and title are both empty: each
    // field must still point to an empty string.
    auto bare = std::make_unique<FeedItem>();
    feeds.at(0).addItem(std::move(bare));
    rebuild();
    ASSERT_EQ(lineCount(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        const DisplayLine& shown = line(i);
        ASSERT_NE(shown.title, nullptr);
        ASSERT_NE(shown.link, nullptr);
        ASSERT_NE(shown.description, nullptr);
        EXPECT_STREQ(shown.title, "");
        EXPECT_STREQ(shown.link, "");
        EXPECT_STREQ(shown.description, "");
    }
}

TEST_F(DisplayListTest, ARefillKeepsTheListsStorage) {
    addFeed(feeds, "Big", true, 50, 50);
    rebuild();
    // Kept only to compare addresses. Going from 51 lines to 11 must reuse the same block, so a
    // refill that built a new list and moved it in would show here.
    const DisplayLine* storage = lines.data();
    feeds.at(0).maxItems = 10;
    rebuild();
    EXPECT_EQ(lineCount(), 11);
    EXPECT_EQ(lines.data(), storage);
}

} // namespace
