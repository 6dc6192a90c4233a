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

// The only line while there are no feeds at all, telling the user where to add one.
constexpr char noFeedsLine[] = "No feeds yet: right-click, Feeds";
// The only line under the header of a feed that no update has reached yet.
constexpr char notUpdatedLine[] = "(not updated yet)";

// Refills lines from the feeds, keeping the list's storage: a list that does not grow allocates
// nothing. The two hint lines above are item lines without a link, which nothing opens.
void fillDisplayList(DisplayList& lines, const FeedList& feeds);
