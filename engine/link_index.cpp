// link_index.cpp — a hash table over the links' bytes, with linear probing. It allocates twice
// (the links and the slots) instead of once a link, and a search makes no copy of the key.
#include "engine/link_index.h"

#include <functional>

namespace {
constexpr size_t smallestSlotCount = 16;
} // namespace

size_t LinkIndex::slotOf(std::string_view link) const {
    const size_t mask = slots.size() - 1;
    size_t slot = std::hash<std::string_view>()(link) & mask;
    while (slots[slot] != 0 && links[slots[slot] - 1] != link)
        slot = (slot + 1) & mask;
    return slot;
}

void LinkIndex::spreadOver(size_t slotCount) {
    slots.assign(slotCount, 0);
    for (size_t i = 0; i < links.size(); ++i)
        slots[slotOf(links[i])] = static_cast<uint32_t>(i + 1);
}

void LinkIndex::takeLinksOf(Feed& feed) {
    const size_t items = static_cast<size_t>(feed.itemCount());
    hadItems = hadItems || items > 0;
    // Room for every link at no more than half full. The doubling cannot overflow: each item
    // takes far more than eight bytes of the address space, so there are fewer than 2^29.
    const size_t wanted = links.size() + items;
    size_t slotCount = slots.size() < smallestSlotCount ? smallestSlotCount : slots.size();
    while (slotCount < 2 * wanted)
        slotCount *= 2;
    links.reserve(wanted);
    if (slotCount != slots.size())
        spreadOver(slotCount);
    for (size_t i = 0; i < items; ++i) {
        std::string link = feed.itemAt(static_cast<int32_t>(i)).link.release();
        const size_t slot = slotOf(link);
        if (slots[slot] != 0)
            continue;
        links.push_back(std::move(link));
        slots[slot] = static_cast<uint32_t>(links.size());
    }
    feed.clearItems();
}

bool LinkIndex::contains(const char* link) const {
    if (slots.empty())
        return false;
    return slots[slotOf(link ? link : "")] != 0;
}
