// link_index.h — the links a feed's items had before an update, for asking in constant time
// whether a link was among them. It answers as findItemByLink on those items would: whole links
// compared byte for byte, case-sensitive, every empty link the same one.
#pragma once

#include "engine/feed_model.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class LinkIndex {
public:
    // Takes the links of the feed's items and destroys the items, which then cost nothing more.
    void takeLinksOf(Feed& feed);
    // True when the feed it was taken from had no items.
    bool empty() const { return !hadItems; }
    bool contains(const char* link) const;

private:
    // The slot that holds this link, or the empty slot where it would go.
    size_t slotOf(std::string_view link) const;
    void spreadOver(size_t slotCount);

    // Each distinct link once, moved out of its item. An open-addressed table over them: a slot
    // holds a position in `links` plus one, 0 when empty; at least half the slots stay empty,
    // so a search always ends.
    std::vector<std::string> links;
    std::vector<uint32_t> slots;
    bool hadItems = false;
};
