// The index of the links before an update answers as findItemByLink on the same items does, at
// the cost of about one slot a call whatever the links, and stops at an abort.
#include "engine/link_index.h"

#include "tests/support/colliding_links.h"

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
    const std::vector<std::vector<std::string>> feeds = {
        {},
        {""},
        {"http://example.org/a", "http://example.org/a", "http://example.org/B", ""},
        {"http://example.org/a/", " http://example.org/a", "http://example.org/%41", "caf\xC3\xA9", longLink},
        {"a", "ab", "abc", "\xFF", "\x01"},
    };
    const std::vector<std::string> keys = {
        "", " ", "a", "A", "ab", "abc", "abcd", "http://example.org/a", "http://example.org/A",
        "http://example.org/b", "http://example.org/B", "http://example.org/a/", "http://example.org/a ",
        " http://example.org/a", "http://example.org/%41", "http://example.org/%61", "caf\xC3\xA9", "cafe",
        "\xFF", "\x01", longLink, longLink + "z", longLink.substr(0, longLink.size() - 1),
    };
    for (const auto& links : feeds) {
        auto feed = feedWithLinks(links);
        LinkIndex index;
        ASSERT_TRUE(index.indexLinksOf(*feed, AbortFlag::never()));
        EXPECT_EQ(feed->itemCount(), static_cast<int32_t>(links.size())) << "the feed keeps its items";
        EXPECT_EQ(index.empty(), links.empty());
        for (const std::string& key : keys)
            EXPECT_EQ(index.contains(key.c_str()), feed->findItemByLink(key.c_str()) != nullptr)
                << "key '" << key.substr(0, 30) << "' in a feed of " << links.size();
        EXPECT_EQ(index.contains(nullptr), feed->findItemByLink(nullptr) != nullptr);
    }
}

// Enough links to make the table grow well beyond its first size and its searches step over taken slots.
TEST(LinkIndex, KeepsEveryLinkOfAFeedOfThousands) {
    std::vector<std::string> links;
    for (int i = 0; i < 3000; ++i)
        links.push_back("http://example.org/news/" + std::to_string(i));
    links.push_back(links[3]);
    const auto feed = feedWithLinks(links);
    LinkIndex index;
    ASSERT_TRUE(index.indexLinksOf(*feed, AbortFlag::never()));
    for (int i = 0; i < 3000; ++i)
        EXPECT_TRUE(index.contains(("http://example.org/news/" + std::to_string(i)).c_str())) << i;
    for (const char* absent : {"", "http://example.org/news/3000", "http://example.org/news/", "http://example.org/news/01"})
        EXPECT_FALSE(index.contains(absent)) << absent;
}

// Links chosen as a hostile feed would: every one of them lands in the first few slots of the
// table under the standard library's unkeyed hash, which made each insertion and search step over
// all the links before it. With a keyed hash they cost what any links cost.
TEST(LinkIndex, LinksThatCollideUnderAnUnkeyedHashCostAboutOneSlotEach) {
    constexpr size_t count = 4096;
    const std::vector<std::string> colliding = collidingLinks("http://example.org/", count);
    const auto feed = feedWithLinks(colliding);
    LinkIndex index;
    ASSERT_TRUE(index.indexLinksOf(*feed, AbortFlag::never()));
    for (const std::string& link : colliding)
        EXPECT_TRUE(index.contains(link.c_str()));
    for (size_t n = 0; n < count; ++n)
        EXPECT_FALSE(index.contains((colliding[n] + "/absent").c_str()));
    const uint64_t calls = 3 * count; // insertions, searches of links there and of links absent
    EXPECT_LE(index.slotsVisited(), 3 * calls) << "slots visited for " << calls << " calls";
}

TEST(LinkIndex, AnAbortEndsTheIndexing) {
    AbortFlag abort;
    abort.raise();
    const auto feed = feedWithLinks({"http://example.org/a", "http://example.org/b"});
    LinkIndex index;
    EXPECT_FALSE(index.indexLinksOf(*feed, abort));
    EXPECT_LE(index.slotsVisited(), 0u) << "an abort raised before it starts stops it before the first link";
}

} // namespace
