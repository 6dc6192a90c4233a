// link_index.cpp — a hash set of the links' bytes.
#include "engine/link_index.h"

void LinkIndex::takeLinksOf(Feed& feed) {
    hadItems = hadItems || feed.itemCount() > 0;
    links.reserve(links.size() + static_cast<size_t>(feed.itemCount()));
    for (int32_t i = 0; i < feed.itemCount(); ++i)
        links.insert(feed.itemAt(i).link.release());
    feed.clearItems();
}

bool LinkIndex::contains(const char* link) const {
    return links.count(link ? link : "") > 0;
}
