// display_list.cpp — the display list made from a feed list.
#include "engine/display_list.h"

void fillDisplayList(DisplayList& lines, const FeedList& feeds) {
    lines.clear();
    for (int32_t f = 0; f < feeds.count(); ++f) {
        const Feed& feed = feeds.at(f);
        if (!feed.enabled)
            continue;
        const char* title = *feed.title() ? feed.title() : feed.caption();
        lines.push_back({title, feed.link(), feed.linkCodePage, feed.description(), true});
        for (int32_t i = 0; i < feed.itemCount() && i < feed.maxItems; ++i) {
            const FeedItem& item = feed.itemAt(i);
            lines.push_back({item.title.get(), item.link.get(), feed.linkCodePage, item.description.get(), false});
        }
    }
}
