// colliding_links.cpp — found by trying numbers in turn: one in 64 lands where it should.
#include "tests/support/colliding_links.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

// The table size is the smallest power of two, from 16 up, with at least two slots per link. For
// 100 links it is 256, so a number is kept when its link's hash modulo 256 is below 4.
std::vector<std::string> collidingLinks(const std::string& prefix, int count) {
    size_t slots = 16;
    while (slots < 2 * static_cast<size_t>(count))
        slots *= 2;
    std::vector<std::string> links;
    for (uint32_t n = 0; static_cast<int>(links.size()) < count; ++n) {
        std::string link = prefix + std::to_string(n);
        if (std::hash<std::string_view>()(link) % slots < slots / 64)
            links.push_back(std::move(link));
    }
    return links;
}

std::string collidingLinksDocument(const std::string& channel, int count) {
    std::string body = "<rss version=\"2.0\"><channel><title>" + channel + "</title>";
    // The channel enters title and links unescaped, so it must hold no markup characters.
    for (const std::string& link : collidingLinks("http://example.org/" + channel + "/", count))
        body += "<item><link>" + link + "</link></item>";
    return body + "</channel></rss>";
}
