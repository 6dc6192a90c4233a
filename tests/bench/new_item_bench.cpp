// new_item_bench.cpp — the update worker's check for new items after a download, as the worker
// runs it: the links of the items before the update go into a LinkIndex, which borrows them,
// and every downloaded item's link is looked up in it. Beside it, at the smaller size,
// the search it replaced: findItemByLink over the items before the update for every link.
#include "bench_sections.h"

#include "bench_measure.h"

#include "engine/feed_model.h"
#include "engine/link_index.h"
#include "tests/support/colliding_links.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// The search it replaced takes n x n comparisons: seconds at the larger size.
constexpr int32_t linearSearchItems = 1200;

// Items as a 2 MB document gives them (1,200 of them): a title, a link and a 1 KB description,
// their links numbered from `first` on.
std::unique_ptr<Feed> feedOfItems(int32_t count, int32_t first) {
    const std::string description(1024, 'd');
    auto feed = std::make_unique<Feed>("Bench", "", true);
    for (int32_t i = 0; i < count; ++i) {
        const std::string n = std::to_string(first + i);
        auto item = std::make_unique<FeedItem>();
        item->title.set(("Item " + n + ": caf\xE9 prices rise in Z\xFCrich").c_str());
        item->link.set(("http://127.0.0.180/news/" + n).c_str());
        item->description.set(description.c_str());
        feed->addItem(std::move(item));
    }
    return feed;
}

struct Check {
    Timing timing;
    bool right; // every run found exactly the links it should
};

// The worker's check of `downloaded` against `earlier`.
Check timeIndexedCheck(const Feed& earlier, const Feed& downloaded, int32_t expectedKnown) {
    bool right = true;
    const Timing timing = timeRuns([&] {
        LinkIndex links;
        right = right && links.indexLinksOf(earlier, AbortFlag::never());
        int32_t known = 0;
        for (int32_t i = 0; i < downloaded.itemCount(); ++i)
            known += links.contains(downloaded.itemAt(i).link.get()) ? 1 : 0;
        right = right && known == expectedKnown;
    });
    return {timing, right};
}

// What every update does with the items it replaces, announcing or not: their destruction alone.
Timing timeDestruction(int32_t items) {
    auto before = feedOfItems(items, 0);
    return timeRuns([&] { before->clearItems(); }, [&] { before = feedOfItems(items, 0); });
}

Check timeLinearSearch(const Feed& earlier, const Feed& downloaded, int32_t expectedKnown) {
    bool right = true;
    const Timing timing = timeRuns([&] {
        int32_t known = 0;
        for (int32_t i = 0; i < downloaded.itemCount(); ++i)
            known += earlier.findItemByLink(downloaded.itemAt(i).link.get()) ? 1 : 0;
        right = right && known == expectedKnown;
    });
    return {timing, right};
}

double ratio(double part, double whole) {
    return whole > 0 ? part / whole : 0.0;
}

struct CheckFigures {
    bool right;
    double knownMs;
    double newMs;
    double destructionMs;
};

// Prints one line; `smaller` holds the figures of the smaller size, or nothing for that size itself.
CheckFigures timeNewItemCheck(int32_t items, const CheckFigures* smaller, int32_t smallerItems) {
    const auto downloaded = feedOfItems(items, 0);
    const auto unrelated = feedOfItems(items, items);
    const Check known = timeIndexedCheck(*downloaded, *downloaded, items);
    const Check fresh = timeIndexedCheck(*unrelated, *downloaded, 0);
    const Timing destruction = timeDestruction(items);
    bool right = known.right && fresh.right;
    std::printf("new-item check, %d items: %.3f ms when every link is known, %.3f ms when none is | destroying the "
                "items alone, as every update does: %.3f ms",
                items, known.timing.medianMs, fresh.timing.medianMs, destruction.medianMs);
    if (smaller) {
        // The destruction does the same work for every item: it shows what the memory adds.
        std::printf(" | %.1fx and %.1fx the %d-item figures for %.0fx the items, the destruction alone %.1fx",
                    ratio(known.timing.medianMs, smaller->knownMs), ratio(fresh.timing.medianMs, smaller->newMs),
                    smallerItems, ratio(static_cast<double>(items), static_cast<double>(smallerItems)),
                    ratio(destruction.medianMs, smaller->destructionMs));
    } else {
        const Check linearKnown = timeLinearSearch(*downloaded, *downloaded, items);
        const Check linearNew = timeLinearSearch(*unrelated, *downloaded, 0);
        right = right && linearKnown.right && linearNew.right;
        std::printf(" | the linear search it replaced: %.2f and %.2f ms (the check takes %.3fx and %.3fx of it)",
                    linearKnown.timing.medianMs, linearNew.timing.medianMs,
                    ratio(known.timing.medianMs, linearKnown.timing.medianMs),
                    ratio(fresh.timing.medianMs, linearNew.timing.medianMs));
    }
    std::printf(" | best %.3f and %.3f ms of %d and %d\n", known.timing.bestMs, fresh.timing.bestMs, known.timing.runs,
                fresh.timing.runs);
    if (!right)
        std::printf("new-item check, %d items: a check found other links than it should\n", items);
    return {right, known.timing.medianMs, fresh.timing.medianMs, destruction.medianMs};
}

// The links a hostile feed chose: every one lands in the first 64th of the slots that the
// standard library's unkeyed hash gives a table of 83,000 links at half load, so that each
// insertion into such a table stepped over every link before it (43.7 s of CPU for one update).
constexpr int32_t collidingItems = 83000;

std::unique_ptr<Feed> collidingFeed() {
    auto feed = std::make_unique<Feed>("Bench", "", true);
    for (const std::string& link : collidingLinks("http://127.0.0.180/c/", collidingItems)) {
        auto item = std::make_unique<FeedItem>();
        item->link.set(link.c_str());
        feed->addItem(std::move(item));
    }
    return feed;
}

// The keyed index over those links and a look-up of each, as the worker makes them.
bool timeCollidingLinks() {
    const auto feed = collidingFeed();
    bool right = true;
    uint64_t visited = 0;
    const Timing timing = timeRuns([&] {
        LinkIndex links;
        right = right && links.indexLinksOf(*feed, AbortFlag::never());
        for (int32_t i = 0; i < feed->itemCount(); ++i)
            right = right && links.contains(feed->itemAt(i).link.get());
        visited = links.slotsVisited();
    });
    std::printf("colliding links, %d items in a 64th of the slots unkeyed: %.2f ms to index and look up every "
                "one, %.2f slots visited a call | best %.2f ms of %d\n",
                collidingItems, timing.medianMs,
                static_cast<double>(visited) / (2.0 * collidingItems), timing.bestMs, timing.runs);
    if (!right)
        std::printf("colliding links: the index lost a link\n");
    return right;
}

} // namespace

bool benchNewItemCheck() {
    std::printf("\nNew-item check: the worker's LinkIndex over the items before an update, every downloaded link "
                "looked up\n");
    const CheckFigures small = timeNewItemCheck(linearSearchItems, nullptr, 0);
    const CheckFigures large = timeNewItemCheck(10 * linearSearchItems, &small, linearSearchItems);
    const bool colliding = timeCollidingLinks();
    return small.right && large.right && colliding;
}
