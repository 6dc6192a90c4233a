// display_list.cpp — the display list made from a feed list.
#include "engine/display_list.h"

void fillDisplayList(DisplayList& lines, const FeedList& feeds) {
    lines.clear();
    if (feeds.count() == 0) {
        lines.push_back({noFeedsLine, "", 65001, "", false}); // no link, so any code page
        return;
    }
    for (int32_t f = 0; f < feeds.count(); ++f) {
        const Feed& feed = feeds.at(f);
        if (!feed.enabled)
            continue;
        lines.push_back({feed.header(), feed.link(), feed.linkCodePage, feed.description(), true});
        // No update has reached it, so it holds no items either.
        if (!feed.updatedOnce())
            lines.push_back({notUpdatedLine, "", feed.linkCodePage, "", false});
        for (int32_t i = 0; i < feed.itemCount() && i < feed.maxItems; ++i) {
            const FeedItem& item = feed.itemAt(i);
            lines.push_back({item.title.get(), item.link.get(), feed.linkCodePage, item.description.get(), false});
        }
    }
}
