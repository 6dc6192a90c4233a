// feed_keys.h — the feeds of the plugin's settings file, and subscriptions added to them: the
// feed count and each feed's keys of view/feed_settings_list.h under the plugin's name, read as
// the plugin reads them. The file's texts are in the ANSI code page.
#pragma once

#include "tools/settings_text.h"
#include "tools/subscription.h"
#include "view/feed_settings_list.h"

#include <cstdint>
#include <string>
#include <vector>

// Stored texts longer than these are cut: no caption needs more, and the plugin's fetcher
// refuses longer addresses anyway.
constexpr size_t maxCaptionCharacters = 200;
constexpr size_t maxAddressBytes = 2000;

// The count the plugin reads: 0 without the key or with an empty value, the stored number
// otherwise. False for a value that is not a whole number, which the plugin takes as 0 while
// the file may well describe feeds.
bool readFeedCount(const SettingsText& settings, int32_t& count);

// The feeds the plugin reads, in their order, with their caption and address as stored.
std::vector<Subscription> configuredFeeds(const SettingsText& settings, int32_t count);

enum class ImportOutcome { added, alreadyPresent, limitReached, unusableAddress };

struct ImportResult {
    ImportOutcome outcome;
    int32_t position;    // added: the new feed's; alreadyPresent: the feed that has the address
    std::string caption; // ANSI, as stored or as it would have been
    std::string url;     // ANSI; an unusable address with its control characters shown as '?'
};

// Appends each subscription as a feed, switched on, after the count feeds the file has, and
// raises "feedCount" when any was added. Addresses are stored as given, but a "feed:" form as
// the http or https address it stands for. Two addresses name the same feed when the plugin
// would send the same request for them: the same scheme, host and port (both in any case, a
// scheme's own port the same as none: http 80, https 443) and the same path and query byte for
// byte, an empty path being "/".
std::vector<ImportResult> importSubscriptions(SettingsText& settings, int32_t count,
                                              const std::vector<Subscription>& subscriptions);

// A line of a feed position beyond "feedCount" that an import would take: the plugin does not
// read it, but the user wrote it, so an import must not write over it.
struct FeedLineBeyondCount {
    std::string key;
    size_t line; // counted from 1
};

// In the order of the file, every such line up to the plugin's feed limit.
std::vector<FeedLineBeyondCount> feedLinesBeyondCount(const SettingsText& settings, int32_t count);
