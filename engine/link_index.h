// link_index.h — the links a feed's items had before an update, for asking in constant time
// whether a link was among them. It answers as findItemByLink on those items would: whole links
// compared byte for byte, case-sensitive, every empty link the same one.
#pragma once

#include "engine/feed_model.h"

#include <string>
#include <unordered_set>

class LinkIndex {
public:
    // Takes the links of the feed's items and destroys the items, which then cost nothing more.
    void takeLinksOf(Feed& feed);
    // True when the feed it was taken from had no items.
    bool empty() const { return !hadItems; }
    bool contains(const char* link) const;

private:
    std::unordered_set<std::string> links;
    bool hadItems = false;
};
