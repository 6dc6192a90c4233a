// Feed records: the behaviours that callers rely on and that a plausible slip would break.
#include "engine/feed_model.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The item is returned as an owning pointer because addItem takes over ownership. Tests that look
// only at titles or links can leave out the description.
std::unique_ptr<FeedItem> makeItem(const char* title, const char* link, const char* description = "") {
    auto item = std::make_unique<FeedItem>();
    item->title.set(title);
    item->link.set(link);
    item->description.set(description);
    return item;
}

TEST(FeedModel, NewFeedHasEmptyDownloadedFieldsThatAreNeverNull) {
    Feed feed("News", "http://example.org/rss", true);
    EXPECT_STREQ(feed.caption(), "News");
    EXPECT_STREQ(feed.url(), "http://example.org/rss");
    EXPECT_TRUE(feed.enabled);
    EXPECT_EQ(feed.itemCount(), 0);
    for (const char* text : {feed.title(), feed.link(), feed.description()}) {
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, "");
    }

    // The fields are filled first so that nullptr is seen to empty them; on a new feed the check
    // would pass even if the setters ignored nullptr.
    feed.setTitle("t");
    feed.setLink("l");
    feed.setDescription("d");
    feed.setTitle(nullptr);
    feed.setLink(nullptr);
    feed.setDescription(nullptr);
    for (const char* text : {feed.title(), feed.link(), feed.description()}) {
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, "");
    }
    FeedItem item;
    for (const char* text : {item.title.get(), item.link.get(), item.description.get()}) {
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, "");
    }
}

TEST(FeedModel, ErrorTitleIsCaptionAndLatestStatusOnly) {
    Feed feed("News", "", true);
    // A title from an earlier download must not show up in the error title, which is built from
    // the caption. The second setErrorTitle then shows that a new status replaces the previous one
    // and is not appended to it.
    feed.setTitle("Old channel title");
    feed.setErrorTitle(" - ERROR: Document contains no data");
    EXPECT_STREQ(feed.title(), "News - ERROR: Document contains no data");
    feed.setErrorTitle(" - ERROR: Error parsing XML file");
    EXPECT_STREQ(feed.title(), "News - ERROR: Error parsing XML file");

    // With an empty caption the status stands alone and keeps its leading blank.
    Feed unnamed("", "", true);
    unnamed.setErrorTitle(" - ERROR: Invalid document format");
    EXPECT_STREQ(unnamed.title(), " - ERROR: Invalid document format");
}

TEST(FeedModel, FindItemByLinkIsExactAndReturnsTheFirstMatch) {
    Feed feed("News", "", true);
    EXPECT_EQ(feed.findItemByLink("http://a/1"), nullptr);

    feed.addItem(makeItem("lower", "http://a/x"));
    feed.addItem(makeItem("upper", "http://a/X"));
    feed.addItem(makeItem("first empty", ""));
    feed.addItem(makeItem("second empty", ""));
    feed.addItem(makeItem("duplicate", "http://a/x"));

    ASSERT_NE(feed.findItemByLink("http://a/X"), nullptr);
    EXPECT_STREQ(feed.findItemByLink("http://a/X")->title.get(), "upper");
    EXPECT_STREQ(feed.findItemByLink("http://a/x")->title.get(), "lower");
    // An empty link is a key like any other: it finds the first item without a link and does not
    // mean "no match".
    ASSERT_NE(feed.findItemByLink(""), nullptr);
    EXPECT_STREQ(feed.findItemByLink("")->title.get(), "first empty");
    // No normalisation: prefixes, blanks and case differences are other links.
    for (const char* key : {"http://a/", "http://a/x ", " http://a/x", "HTTP://a/x", "http://a/xx"})
        EXPECT_EQ(feed.findItemByLink(key), nullptr) << key;
}

TEST(FeedModel, ItemTextsStayPutWhileTheFeedGrows) {
    Feed feed("News", "", true);
    feed.addItem(makeItem("first", "http://a/1"));
    // Borrowed from the item, not copied. It stays usable only as long as the item's text is
    // neither moved nor replaced.
    const char* borrowed = feed.itemAt(0).title.get();
    for (int i = 0; i < 1000; ++i)
        feed.addItem(makeItem("more", "http://a/more"));
    // Compares the addresses, not the characters: a thousand further items must not have moved the
    // first one's text. Only then is it valid to read through the borrowed pointer on the next
    // line.
    EXPECT_EQ(feed.itemAt(0).title.get(), borrowed);
    EXPECT_STREQ(borrowed, "first");
}

TEST(FeedModel, ListClearDestroysEveryFeed) {
    FeedList list;
    // An empty list may be cleared too. After the second clear below the list is used again, and
    // its next feed starts at position 0.
    list.clear();
    EXPECT_EQ(list.count(), 0);
    list.append(std::make_unique<Feed>("A", "http://a/", true));
    list.append(std::make_unique<Feed>("B", "http://b/", false));
    ASSERT_EQ(list.count(), 2);
    EXPECT_STREQ(list.at(1).caption(), "B");
    EXPECT_FALSE(list.at(1).enabled);
    list.clear();
    EXPECT_EQ(list.count(), 0);
    list.append(std::make_unique<Feed>("C", "http://c/", true));
    EXPECT_STREQ(list.at(0).caption(), "C");
}

} // namespace
