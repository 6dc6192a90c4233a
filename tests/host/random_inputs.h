// random_inputs.h — the random drive's source of numbers, and the hostile values, settings
// files, style files and broadcasts it makes from them. The same seed gives the same values on
// every machine: the numbers come from a fixed generator, not from the library's distributions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class RandomSource {
public:
    explicit RandomSource(uint64_t seed);
    uint32_t next();
    int below(int count); // 0 to count - 1; 0 when count is not positive
    int between(int low, int high); // low to high, both included
    bool percent(int chance);
    template <class T> const T& pick(const std::vector<T>& from) { return from[static_cast<size_t>(below(static_cast<int>(from.size())))]; }

private:
    uint64_t state;
};

// The servers' addresses: every one, and those that serve feeds the reader stores.
struct ServerUrls {
    std::vector<std::string> all, good;
};

// An integer as text: ordinary, at the edges of int32, beyond them, or not a number at all.
std::string hostileNumber(RandomSource& random, int ordinaryLow, int ordinaryHigh);
// Empty, one blank, ordinary words, 10,000 characters, bytes above 127, format directives, quotes.
std::string hostileText(RandomSource& random);
// A feed address: mostly a good feed, else any server, or an address no fetch can use.
std::string hostileUrl(RandomSource& random, const ServerUrls& servers);

// A settings file with a random value, an extreme one or none for every key, feedCount
// included (0, 1, 100,000, ...), and the keys of a few feeds.
std::string settingsFile(RandomSource& random, const ServerUrls& servers);
// A style file with random colours, gradients, fonts and font heights for the six elements.
std::string styleFile(RandomSource& random);
// A broadcast: a command of the plugin or the host with random and extreme arguments, several
// commands run together, another plugin's command, or garbage.
std::string broadcastText(RandomSource& random, const ServerUrls& servers);
