// bench_feeds.cpp — the generated feeds of bench_feeds.h.
#include "bench_feeds.h"

#include "engine/feed_lock.h"
#include "engine/feed_model.h"
#include "view/feed_store.h"

#include <memory>
#include <string>

void fillFeedList(int feeds, int items) {
    // Held until the function returns, so the list is emptied and refilled under one hold of the
    // lock.
    FeedLock lock;
    FeedList& list = feedList();
    list.clear();
    for (int f = 0; f < feeds; ++f) {
        const std::string name = "Feed " + std::to_string(f + 1);
        auto feed = std::make_unique<Feed>(name.c_str(), "http://127.0.0.180/feed.xml", true);
        feed->maxItems = items;
        feed->setTitle((name + ": the daily news").c_str());
        for (int i = 0; i < items; ++i) {
            auto item = std::make_unique<FeedItem>();
            const std::string n = std::to_string(i + 1);
            item->title.set((name + ", item " + n + ": prices rise again in the city").c_str());
            // Numbering restarts with each feed, so item 1 has the same link in all of them.
            item->link.set(("http://127.0.0.180/news/" + n).c_str());
            // \xE9 and \x80 are é and € as single Windows-1252 bytes, not the UTF-8 of the
            // generated documents.
            item->description.set("Caf\xE9 owners say a cup costs 0.50 \x80 more this year; suppliers point to "
                                  "the weather, shipping and the cost of energy.");
            feed->addItem(std::move(item));
        }
        // As an update leaves a feed that it has read.
        feed->beginUpdate();
        feed->endUpdate();
        // The list takes the feed over here, so everything that uses the pointer comes before.
        list.append(std::move(feed));
    }
}
