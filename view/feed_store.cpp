// feed_store.cpp — the one feed list and the one display list made from it.
#include "view/feed_store.h"

#include "frame/window_surface.h"

namespace {
FeedList feeds;    // guarded by the feed lock
DisplayList lines; // guarded by the feed lock
} // namespace

FeedList& feedList() {
    return feeds;
}

void rebuildDisplayList() {
    refillDisplayList();
    // Posted, so that painting, which takes the feed lock, runs after the caller has let it go.
    postRedraw();
}

void refillDisplayList() {
    fillDisplayList(lines, feeds);
}

const DisplayList& displayLines() {
    return lines;
}

int32_t displayLineCount() {
    return static_cast<int32_t>(lines.size());
}

const DisplayLine& displayLineAt(int32_t index) {
    return lines[static_cast<size_t>(index)];
}
