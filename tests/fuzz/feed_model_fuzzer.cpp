// feed_model_fuzzer.cpp — random operations on a feed list, checked against a plain model of
// the same feeds, and the display list filled from it after every step: a header line per
// enabled feed (marked while it updates) and its first items, every item line borrowing its
// item's texts; a hint line for no feeds and for a feed no update has reached.
#include "engine/display_list.h"
#include "engine/feed_document_reader.h"
#include "engine/feed_model.h"
#include "fuzz_require.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct ModelItem {
    std::string title, link, description;
};

// The field order matters: the append step fills this aggregate by position, from the caption down
// to the code page.
struct ModelFeed {
    std::string caption, title, link, description;
    bool enabled;
    int32_t maxItems;
    std::vector<ModelItem> items;
    std::string status; // after the caption in the title while the last update failed
    bool updating = false;
    bool updated = false;
    // A feed without a title shows its caption, and the mark comes last: an empty title and
    // caption "A" give "A", then updatingMark while it updates.
    std::string header() const { return (title.empty() ? caption : title) + (updating ? updatingMark : ""); }
    uint32_t linkCodePage = 65001;
};

// Turns the fuzzer's bytes into choices. Reading past the end yields zeros instead of failing, so
// a step begun on the last byte still completes with empty texts and first choices.
class Input {
public:
    Input(const uint8_t* bytes, size_t size) : at(bytes), end(bytes + size) {}
    bool more() const { return at < end; }
    uint8_t byte() { return at < end ? *at++ : 0; }
    // A text as a feed stores it: what comes before the first zero.
    std::string text() {
        std::string out;
        // At most 11 bytes: a length byte of 14 asks for 2. Bytes after an embedded zero are
        // consumed too, though the cut below drops them.
        for (size_t length = byte() % 12; length > 0 && more(); --length)
            out.push_back(static_cast<char>(byte()));
        return out.substr(0, out.find('\0'));
    }
    int32_t count() {
        // Eight entries to match the modulo. The negative and huge values test the item limit at
        // the ends of its range.
        static const int32_t extremes[] = {0, 1, 2, 3, -1, INT32_MIN, INT32_MAX, 100000};
        return extremes[byte() % 8];
    }

private:
    const uint8_t* at;
    const uint8_t* end;
};

void requireSameFeed(const Feed& feed, const ModelFeed& model) {
    require(model.caption == feed.caption() && model.title == feed.title() && model.link == feed.link() &&
                model.description == feed.description() && model.linkCodePage == feed.linkCodePage,
            "a feed's texts or its links' code page differ from the model's");
    require(feed.itemCount() == static_cast<int32_t>(model.items.size()), "a feed's item count differs");
    for (int32_t i = 0; i < feed.itemCount(); ++i) {
        const FeedItem& item = feed.itemAt(i);
        const ModelItem& expected = model.items[static_cast<size_t>(i)];
        require(expected.title == item.title.get() && expected.link == item.link.get() &&
                    expected.description == item.description.get(),
                "an item differs from the model's");
    }
}

// Walks the feeds in list order with one cursor over the lines, so a missing, extra or misplaced
// line shows up as a mismatch at the cursor or in the final count.
void requireDisplayList(DisplayList& lines, const FeedList& feeds, const std::vector<ModelFeed>& model) {
    fillDisplayList(lines, feeds);
    size_t line = 0;
    if (feeds.count() == 0) {
        require(lines.size() == 1 && !lines[0].isHeader && lines[0].title == std::string(noFeedsLine) &&
                    !*lines[0].link,
                "no feeds do not give the one hint line");
        return;
    }
    for (int32_t f = 0; f < feeds.count(); ++f) {
        const Feed& feed = feeds.at(f);
        const ModelFeed& expected = model[static_cast<size_t>(f)];
        // A disabled feed gives no line at all, so the cursor stays where it is.
        if (!expected.enabled)
            continue;
        require(line < lines.size() && lines[line].isHeader, "a header line is missing");
        require(lines[line].title == expected.header() && lines[line].link == feed.link() &&
                    lines[line].description == feed.description() && lines[line].linkCodePage == feed.linkCodePage,
                "a header line does not show its feed's texts");
        ++line;
        // The hint comes right after the header and does not replace items: a feed can be given
        // items before any update ends, and those lines still follow.
        if (!expected.updated) {
            require(line < lines.size() && !lines[line].isHeader && lines[line].title == std::string(notUpdatedLine) &&
                        !*lines[line].link,
                    "a feed never updated lacks its hint line");
            ++line;
        }
        // The comparison is signed, so a limit of -1 or INT32_MIN shows no items. With 3 items, a
        // limit of 2 moves the cursor by 2 and INT32_MAX moves it by 3.
        for (int32_t i = 0; i < feed.itemCount() && i < expected.maxItems; ++i, ++line) {
            require(line < lines.size() && !lines[line].isHeader, "an item line is missing");
            const FeedItem& item = feed.itemAt(i);
            require(lines[line].title == item.title.get() && lines[line].link == item.link.get() &&
                        lines[line].description == item.description.get() &&
                        lines[line].linkCodePage == feed.linkCodePage,
                    "an item line does not borrow its item's texts");
        }
    }
    require(line == lines.size(), "the display list has lines no feed gave");
    // A refill that does not grow keeps the list's storage.
    const DisplayLine* storage = lines.data();
    fillDisplayList(lines, feeds);
    // With every feed disabled the list is empty and its data pointer says nothing, hence the
    // exception for zero lines.
    require(line == lines.size() && (line == 0 || lines.data() == storage), "a refill moved the list's storage");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input input(data, size);
    FeedList feeds;
    std::vector<ModelFeed> model;
    // Kept across the steps, so a fill starts from the lines of an earlier step, which may be more
    // or fewer than it needs.
    DisplayList lines;
    const char* const statusTexts[] = {STATUS_DOWNLOAD_FAILED, STATUS_NO_DATA, STATUS_PARSE_ERROR,
                                       STATUS_INVALID_FORMAT, nullptr};
    while (input.more()) {
        const uint8_t op = input.byte();
        // The first step appends whatever its byte says, so the modulo by the feed count further
        // down never divides by zero.
        if (op % 8 == 0 || feeds.count() == 0) {
            // The operation byte is already consumed, so skipping at the cap of 8 still brings the
            // loop nearer its end.
            if (feeds.count() == 8)
                continue;
            const std::string caption = input.text();
            const bool enabled = input.byte() % 4 != 0;
            auto feed = std::make_unique<Feed>(caption.c_str(), "http://feeds.example/", enabled);
            feed->maxItems = input.count();
            // Feeds are only ever appended, so an index means the same feed in the model and the
            // list. The limit is read here, before the next line moves the feed away.
            model.push_back({caption, "", "", "", enabled, feed->maxItems, {}, "", false, false, 65001});
            feeds.append(std::move(feed));
            continue;
        }
        const int32_t k = input.byte() % feeds.count();
        const int32_t j = input.byte() % feeds.count();
        Feed& feed = feeds.at(k);
        ModelFeed& expected = model[static_cast<size_t>(k)];
        switch (op % 8) {
        case 1: {
            auto item = std::make_unique<FeedItem>();
            // Braces evaluate left to right, which fixes the order in which the three texts are
            // taken from the input.
            ModelItem shadow{input.text(), input.text(), input.text()};
            item->title.set(shadow.title.c_str());
            item->link.set(shadow.link.c_str());
            item->description.set(shadow.description.c_str());
            feed.addItem(std::move(item));
            expected.items.push_back(shadow);
            break;
        }
        case 2:
            feed.clearItems();
            expected.items.clear();
            break;
        case 3: {
            const uint8_t what = input.byte() % 3;
            if (what == 0) {
                expected.caption = input.text();
                feed.setCaption(expected.caption.c_str());
                // While a failure status stands, the title is built from the caption and must
                // follow a rename: "A" plus the status becomes "B" plus the status. Otherwise the
                // title stays.
                if (!expected.status.empty())
                    expected.title = expected.caption + expected.status;
            } else if (what == 1) {
                feed.beginUpdate();
                expected.updating = true;
            } else {
                // An end without a beginning is allowed and still counts as an update, which
                // removes the hint line.
                feed.endUpdate();
                expected.updating = false;
                expected.updated = true;
            }
            break;
        }
        case 4: {
            if (j == k)
                break;
            ModelFeed& other = model[static_cast<size_t>(j)];
            feed.takeDocumentFrom(feeds.at(j));
            // Taking a document is an exchange, so both feeds change. Caption, enabled flag, item
            // limit and update state stay with their own feed.
            std::swap(expected.title, other.title);
            std::swap(expected.link, other.link);
            std::swap(expected.description, other.description);
            std::swap(expected.items, other.items);
            std::swap(expected.linkCodePage, other.linkCodePage);
            // Neither title counts as a status title afterwards, so a later rename leaves both as
            // they are.
            expected.status.clear();
            other.status.clear();
            break;
        }
        case 5: {
            const char* status = statusTexts[input.byte() % 5];
            feed.setErrorTitle(status);
            expected.status = status ? status : "";
            // A null status leaves the bare caption as the title, not an empty title.
            expected.title = expected.caption + expected.status;
            break;
        }
        case 6: {
            expected.title = input.text();
            expected.link = input.text();
            expected.description = input.text();
            feed.setTitle(expected.title.c_str());
            // Setting a title ends the failure status, so a later rename no longer rebuilds it.
            expected.status.clear();
            feed.setLink(expected.link.c_str());
            feed.setDescription(expected.description.c_str());
            expected.linkCodePage = input.byte() % 2 ? 65001 : 1252;
            feed.linkCodePage = expected.linkCodePage;
            break;
        }
        case 7: {
            const std::string key = input.text();
            const FeedItem* found = feed.findItemByLink(key.c_str());
            int32_t first = -1;
            // Stops at the first match: for links "a", "b", "b" the key "b" gives 1. The check
            // below compares addresses, so returning the second "b" fails.
            for (size_t i = 0; i < expected.items.size() && first < 0; ++i)
                first = expected.items[i].link == key ? static_cast<int32_t>(i) : -1;
            require(first < 0 ? !found : found == &feed.itemAt(first), "the item found by link is not the first");
            break;
        }
        }
        requireSameFeed(feed, expected);
        // The exchange also alters feed j, so both feeds are compared.
        requireSameFeed(feeds.at(j), model[static_cast<size_t>(j)]);
        requireDisplayList(lines, feeds, model);
    }
    return 0;
}
