// display_list.cpp — the one display list, rebuilt from the feed list.
#include "engine/display_list.h"

#include "engine/feed_lock.h"
#include "engine/feed_model.h"
#include "frame/window_surface.h"

#include <vector>

namespace {
std::vector<DisplayLine> lines; // guarded by the feed lock
}

void rebuildDisplayList() {
    {
        FeedLock lock;
        lines.clear();
        const FeedList& feeds = feedList();
        for (int32_t f = 0; f < feeds.count(); ++f) {
            const Feed& feed = feeds.at(f);
            if (!feed.enabled)
                continue;
            const char* title = *feed.title() ? feed.title() : feed.caption();
            lines.push_back({title, feed.link(), feed.description(), true});
            for (int32_t i = 0; i < feed.itemCount() && i < feed.maxItems; ++i) {
                const FeedItem& item = feed.itemAt(i);
                lines.push_back({item.title.get(), item.link.get(), item.description.get(), false});
            }
        }
    }
    requestRedraw();
}

int32_t displayLineCount() {
    return static_cast<int32_t>(lines.size());
}

const DisplayLine& displayLineAt(int32_t index) {
    return lines[static_cast<size_t>(index)];
}

void releaseDisplayList() {
    FeedLock lock;
    std::vector<DisplayLine>().swap(lines);
}
