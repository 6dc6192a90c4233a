// link_index_fuzzer.cpp — the index of a feed's links against findItemByLink on the same items,
// and its cost: about one slot a call, whatever the links. The first byte chooses whether the
// links stand as the input gives them or are made to collide as a hostile feed's would: each
// gets the first number behind it that puts it into the first 64th of the slots under the
// standard library's unkeyed hash at the table's size.
#include "engine/link_index.h"
#include "fuzz_require.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The input's lines; the last line holds the keys asked for, separated by blanks.
std::vector<std::string> linesOf(const uint8_t* data, size_t size) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n')
            lines.emplace_back();
        else if (data[i] != 0)
            lines.back().push_back(static_cast<char>(data[i]));
    }
    return lines;
}

void makeColliding(std::vector<std::string>& links) {
    size_t slots = 16;
    while (slots < 2 * links.size())
        slots *= 2;
    const size_t firstSlots = slots < 64 ? 1 : slots / 64;
    for (std::string& link : links) {
        for (uint32_t n = 0;; ++n) {
            const std::string candidate = link + std::to_string(n);
            if (std::hash<std::string_view>()(candidate) % slots < firstSlots) {
                link = candidate;
                break;
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    std::vector<std::string> links = linesOf(data + 1, size - 1);
    const std::string keyLine = links.back();
    links.pop_back();
    // Each colliding link costs about 64 tries: a few dozen keep an input quick.
    constexpr size_t mostColliding = 64;
    if (data[0] & 1) {
        if (links.size() > mostColliding)
            links.resize(mostColliding);
        makeColliding(links);
    }

    Feed feed("Links", "", true);
    for (const std::string& link : links) {
        auto item = std::make_unique<FeedItem>();
        item->link.set(link.c_str());
        feed.addItem(std::move(item));
    }
    LinkIndex index;
    require(index.indexLinksOf(feed, AbortFlag::never()), "an index without an abort stopped");
    require(index.empty() == links.empty(), "the index is empty for a feed with items, or the other way round");

    std::vector<std::string> keys(links);
    for (const std::string& link : links)
        keys.push_back(link + "x");
    size_t from = 0;
    for (size_t blank = 0; blank != std::string::npos; from = blank + 1) {
        blank = keyLine.find(' ', from);
        keys.push_back(keyLine.substr(from, blank == std::string::npos ? std::string::npos : blank - from));
    }
    for (const std::string& key : keys)
        require(index.contains(key.c_str()) == (feed.findItemByLink(key.c_str()) != nullptr),
                "the index answers otherwise than findItemByLink");

    // At no more than half full a keyed table visits about two slots a call; a cluster that a
    // feed could choose would visit as many slots as there are links.
    const uint64_t calls = links.size() + keys.size();
    require(index.slotsVisited() <= 4 * calls + 64, "the index visited far more slots than calls");
    return 0;
}
