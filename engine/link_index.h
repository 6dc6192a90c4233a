// link_index.h — the links a feed's items had before an update, for asking in constant time
// whether a link was among them. It answers as findItemByLink on those items would: whole links
// compared byte for byte, case-sensitive, every empty link the same one.
#pragma once

#include "engine/abort_flag.h"
#include "engine/feed_model.h"
#include "engine/hash_key.h"

#include <cstdint>
#include <vector>

class LinkIndex {
public:
    LinkIndex();
    LinkIndex(const LinkIndex&) = delete;
    LinkIndex& operator=(const LinkIndex&) = delete;

    // Indexes the links of the feed's items, borrowing them: the items must stay as they are for
    // as long as the index is asked. False when the abort came first; the index is then partial.
    bool indexLinksOf(const Feed& feed, const AbortFlag& abort);
    // True when the feed it was made from had no items.
    bool empty() const { return !hadItems; }
    bool contains(const char* link) const;
    // The slots looked at by every insertion and search so far. The hash is keyed with a secret
    // drawn for each index, so this stays near one a call whatever links a feed chooses.
    uint64_t slotsVisited() const { return visited; }

private:
    // The slot that holds this link, or the empty slot where it would go.
    size_t slotOf(const char* link) const;

    // An open-addressed table over the items' distinct links: a slot holds the position of the
    // first item with its link plus one, 0 when empty; at least half the slots stay empty, so a
    // search always ends.
    const Feed* indexed = nullptr;
    std::vector<uint32_t> slots;
    HashKey key;
    bool hadItems = false;
    mutable uint64_t visited = 0;
};
