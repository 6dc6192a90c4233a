// display_list.h — the flat list of lines the window draws: for every enabled feed a header
// line followed by its first items. Lines borrow the feeds' texts, so a list is valid only until
// the feeds change; it is refilled after every change.
#pragma once

#include "engine/feed_model.h"

#include <cstdint>
#include <vector>

struct DisplayLine {
    const char* title;
    const char* link;
    uint32_t linkCodePage; // of the feed the link came from
    const char* description;
    bool isHeader;
};

using DisplayList = std::vector<DisplayLine>;

// Refills lines from the feeds, keeping the list's storage: a list that does not grow allocates
// nothing.
void fillDisplayList(DisplayList& lines, const FeedList& feeds);
