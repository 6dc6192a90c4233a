// The display list: which lines the window shows for which feeds.
#include "engine/display_list.h"
#include "engine/feed_model.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks how the feeds become the flat list of lines that the window shows. A test adds feeds
// here, calls rebuildDisplayList and reads the lines back, either one by one or as texts through
// shownTitles, which marks a header with "# ". A change to a feed reaches the lines with the next
// rebuild, so the tests rebuild after changing anything. Both lists belong to the whole process,
// which is why the fixture empties them after each test.
Feed& addFeed(const char* caption, bool enabled, int32_t maxItems, int items, const char* title = "") {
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
    // Moving the pointer into the list does not move the Feed, so a reference taken now stays good
    // until the list drops it.
    Feed& added = *feed;
    feedList().append(std::move(feed));
    return added;
}

std::vector<std::string> shownTitles() {
    std::vector<std::string> titles;
    for (int32_t i = 0; i < displayLineCount(); ++i)
        titles.push_back(std::string(displayLineAt(i).isHeader ? "# " : "") + displayLineAt(i).title);
    return titles;
}

class DisplayListTest : public ::testing::Test {
protected:
    void TearDown() override {
        feedList().clear();
        // The lines borrow their texts from the feeds, so they must not outlast the clearing
        // above.
        rebuildDisplayList();
    }
};

TEST_F(DisplayListTest, EachFeedShowsItsHeaderAndAtMostMaxItems) {
    struct Case {
        int32_t maxItems;
        int items;
        int32_t expectedLines;
    } cases[] = {{20, 25, 21}, {20, 3, 4}, {0, 5, 1}, {-4, 5, 1}, {20, 0, 1}, {INT32_MAX, 2, 3}};
    for (const Case& c : cases) {
        feedList().clear();
        addFeed("News", true, c.maxItems, c.items);
        rebuildDisplayList();
        EXPECT_EQ(displayLineCount(), c.expectedLines) << "maxItems " << c.maxItems << ", items " << c.items;
        EXPECT_TRUE(displayLineAt(0).isHeader);
        for (int32_t i = 1; i < displayLineCount(); ++i) {
            EXPECT_FALSE(displayLineAt(i).isHeader);
            EXPECT_EQ(std::string(displayLineAt(i).title), "News item " + std::to_string(i - 1));
        }
    }
}

TEST_F(DisplayListTest, DisabledFeedsAreSkippedAndComeBackWithTheirItems) {
    addFeed("A", true, 20, 1);
    Feed& middle = addFeed("B", false, 20, 2, "B channel");
    addFeed("C", true, 20, 1);
    rebuildDisplayList();
    EXPECT_EQ(shownTitles(), (std::vector<std::string>{"# A", "A item 0", "# C", "C item 0"}));

    // The items stayed with the disabled feed: the switch and a rebuild are enough to show them.
    middle.enabled = true;
    rebuildDisplayList();
    EXPECT_EQ(shownTitles(), (std::vector<std::string>{"# A", "A item 0", "# B channel", "B item 0", "B item 1", "# C",
                                                       "C item 0"}));

    feedList().at(0).enabled = false;
    feedList().at(1).enabled = false;
    feedList().at(2).enabled = false;
    rebuildDisplayList();
    // A disabled feed does not leave its header behind either.
    EXPECT_EQ(displayLineCount(), 0);
}

TEST_F(DisplayListTest, HeaderShowsTheCaptionUntilTheFeedHasATitle) {
    Feed& feed = addFeed("My caption", true, 20, 0);
    rebuildDisplayList();
    EXPECT_STREQ(displayLineAt(0).title, "My caption");
    // An error text is put behind the caption, whereas a title, set below, replaces both.
    feed.setErrorTitle(" - ERROR: Document contains no data");
    rebuildDisplayList();
    EXPECT_STREQ(displayLineAt(0).title, "My caption - ERROR: Document contains no data");
    feed.setTitle("Channel");
    feed.setLink("http://example.org/");
    feed.setDescription("About");
    rebuildDisplayList();
    EXPECT_STREQ(displayLineAt(0).title, "Channel");
    EXPECT_STREQ(displayLineAt(0).link, "http://example.org/");
    EXPECT_STREQ(displayLineAt(0).description, "About");
}

TEST_F(DisplayListTest, BorrowedTextsAreNeverNull) {
    addFeed("", true, 20, 0);
    // Neither title, link nor description is set, and the feed's caption is empty as well.
    auto bare = std::make_unique<FeedItem>();
    feedList().at(0).addItem(std::move(bare));
    rebuildDisplayList();
    ASSERT_EQ(displayLineCount(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        const DisplayLine& line = displayLineAt(i);
        ASSERT_NE(line.title, nullptr);
        ASSERT_NE(line.link, nullptr);
        ASSERT_NE(line.description, nullptr);
        EXPECT_STREQ(line.title, "");
        // The feed does have an address, but a header's link comes from the channel and stays
        // empty until setLink.
        EXPECT_STREQ(line.link, "");
        EXPECT_STREQ(line.description, "");
    }
}

} // namespace
