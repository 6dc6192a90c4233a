// link_index.cpp — a hash table over the links' bytes with linear probing, hashed with SipHash-1-3
// under a key of its own. An unkeyed hash let a feed choose links that all start in a few slots,
// which made one update cost minutes; with a secret key such links are as good as random.
#include "engine/link_index.h"

#include <cstring>
#include <string_view>

namespace {

constexpr size_t smallestSlotCount = 16;

uint64_t rotateLeft(uint64_t x, int bits) {
    return (x << bits) | (x >> (64 - bits));
}

// Out of line: five rounds inline cost the plugin a kilobyte, for a few nanoseconds a link.
struct SipState {
    uint64_t v0, v1, v2, v3;
    __attribute__((noinline)) void round() {
        v0 += v1; v1 = rotateLeft(v1, 13); v1 ^= v0; v0 = rotateLeft(v0, 32);
        v2 += v3; v3 = rotateLeft(v3, 16); v3 ^= v2;
        v0 += v3; v3 = rotateLeft(v3, 21); v3 ^= v0;
        v2 += v1; v1 = rotateLeft(v1, 17); v1 ^= v2; v2 = rotateLeft(v2, 32);
    }
    void absorb(uint64_t word) {
        v3 ^= word;
        round();
        v0 ^= word;
    }
};

uint64_t littleEndianWord(const unsigned char* bytes, size_t count) {
    uint64_t word = 0;
    for (size_t i = 0; i < count; ++i)
        word |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    return word;
}

uint64_t sipHash13(const HashKey& key, std::string_view text) {
    SipState s = {key.k0 ^ 0x736f6d6570736575ull, key.k1 ^ 0x646f72616e646f6dull, key.k0 ^ 0x6c7967656e657261ull,
                  key.k1 ^ 0x7465646279746573ull};
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t whole = text.size() & ~size_t{7};
    for (size_t at = 0; at < whole; at += 8)
        s.absorb(littleEndianWord(bytes + at, 8));
    s.absorb(littleEndianWord(bytes + whole, text.size() - whole) | static_cast<uint64_t>(text.size()) << 56);
    s.v2 ^= 0xff;
    for (int i = 0; i < 3; ++i)
        s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

} // namespace

LinkIndex::LinkIndex() : key(randomHashKey()) {}

size_t LinkIndex::slotOf(const char* link) const {
    const size_t mask = slots.size() - 1;
    size_t slot = static_cast<size_t>(sipHash13(key, std::string_view(link, std::strlen(link)))) & mask;
    ++visited;
    while (slots[slot] != 0 && std::strcmp(indexed->itemAt(static_cast<int32_t>(slots[slot] - 1)).link.get(), link) != 0) {
        slot = (slot + 1) & mask;
        ++visited;
    }
    return slot;
}

bool LinkIndex::indexLinksOf(const Feed& feed, const AbortFlag& abort) {
    const size_t items = static_cast<size_t>(feed.itemCount());
    indexed = &feed;
    hadItems = items > 0;
    // Room for every link at no more than half full. The doubling cannot overflow: each item
    // takes far more than eight bytes of the address space, so there are fewer than 2^29.
    size_t slotCount = smallestSlotCount;
    while (slotCount < 2 * items)
        slotCount *= 2;
    slots.assign(slotCount, 0);
    for (size_t i = 0; i < items; ++i) {
        if (abort.raised())
            return false;
        const size_t slot = slotOf(feed.itemAt(static_cast<int32_t>(i)).link.get());
        if (slots[slot] == 0)
            slots[slot] = static_cast<uint32_t>(i + 1);
    }
    return true;
}

bool LinkIndex::contains(const char* link) const {
    if (slots.empty())
        return false;
    return slots[slotOf(link ? link : "")] != 0;
}
