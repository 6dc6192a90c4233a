// The index of the links before an update answers as findItemByLink on the same items does.
#include "engine/link_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds a feed whose items differ by link alone; the shared title cannot help a lookup.
std::unique_ptr<Feed> feedWithLinks(const std::vector<std::string>& links) {
    auto feed = std::make_unique<Feed>("Links", "", true);
    for (const std::string& link : links) {
        auto item = std::make_unique<FeedItem>();
        item->title.set("a title");
        item->link.set(link.c_str());
        feed->addItem(std::move(item));
    }
    return feed;
}

TEST(LinkIndex, AnswersAsFindItemByLink) {
    const std::string longLink = "http://example.org/" + std::string(5000, 'z');
    // Covers no items, an empty link, duplicates, links that differ in case, slash, space or
    // escaping, bytes outside ASCII, and a very long link.
    const std::vector<std::vector<std::string>> feeds = {
        {},
        {""},
        {"http://example.org/a", "http://example.org/a", "http://example.org/B", ""},
        {"http://example.org/a/", " http://example.org/a", "http://example.org/%41", "caf\xC3\xA9", longLink},
        {"a", "ab", "abc", "\xFF", "\x01"},
    };
    // Mostly near misses of the links above, such as one character more or less, so that a looser
    // or stricter comparison in the index would give a different answer from the feed.
    const std::vector<std::string> keys = {
        "", " ", "a", "A", "ab", "abc", "abcd", "http://example.org/a", "http://example.org/A",
        "http://example.org/b", "http://example.org/B", "http://example.org/a/", "http://example.org/a ",
        " http://example.org/a", "http://example.org/%41", "http://example.org/%61", "caf\xC3\xA9", "cafe",
        "\xFF", "\x01", longLink, longLink + "z", longLink.substr(0, longLink.size() - 1),
    };
    for (const auto& links : feeds) {
        // Two equal feeds are needed because takeLinksOf empties the one it reads; the other stays
        // whole to give the expected answers.
        auto snapshot = feedWithLinks(links);
        auto feed = feedWithLinks(links);
        LinkIndex index;
        index.takeLinksOf(*feed);
        EXPECT_EQ(feed->itemCount(), 0);
        // A feed whose one link is the empty string still makes the index non-empty.
        EXPECT_EQ(index.empty(), snapshot->itemCount() == 0);
        for (const std::string& key : keys)
            EXPECT_EQ(index.contains(key.c_str()), snapshot->findItemByLink(key.c_str()) != nullptr)
                << "key '" << key.substr(0, 30) << "' in a feed of " << links.size();
        EXPECT_EQ(index.contains(nullptr), snapshot->findItemByLink(nullptr) != nullptr);
    }
}

// Enough links to make the table grow and its searches step over taken slots, in two takes.
TEST(LinkIndex, KeepsEveryLinkOfEveryTakeAsItGrows) {
    std::vector<std::string> first;
    std::vector<std::string> second;
    // The first take gets 20 links and the second the other 2980, so the second take has to add to
    // a filled table.
    for (int i = 0; i < 3000; ++i)
        (i < 20 ? first : second).push_back("http://example.org/news/" + std::to_string(i));
    second.push_back(first[3]); // a link in both takes
    LinkIndex index;
    // The temporary feed is destroyed at the end of this statement, so the index must keep the
    // links alive by itself.
    index.takeLinksOf(*feedWithLinks(first));
    index.takeLinksOf(*feedWithLinks(second));
    for (int i = 0; i < 3000; ++i)
        EXPECT_TRUE(index.contains(("http://example.org/news/" + std::to_string(i)).c_str())) << i;
    for (const char* absent : {"", "http://example.org/news/3000", "http://example.org/news/", "http://example.org/news/01"})
        EXPECT_FALSE(index.contains(absent)) << absent;
}

} // namespace
