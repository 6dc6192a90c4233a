// feed_keys.cpp — reading the feed keys and appending subscriptions as feeds. Everything taken
// from an OPML file is cleaned before it is stored: a settings value ends at its line, so a
// line break in a caption or address would add keys of its own.
#include "tools/feed_keys.h"

#include "engine/http_request.h"
#include "kit/ascii_case.h"
#include "kit/bounded_format.h"
#include "kit/code_pages.h"
#include "plugin_identity.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace {

std::string settingsKey(const char* key) {
    return std::string(SKIMLET_NAME) + "." + key;
}

// One feed's key, with its position in place of the %d.
std::string feedKey(int32_t n, const char* key) {
    char positioned[64];
    return settingsKey(formatBounded(positioned, key, static_cast<int>(n)));
}

const std::string feedCountKey = settingsKey(feedSetting::feedCount.key);

// C0 and C1 controls and the Unicode line and paragraph separators: none belongs in a one-line text.
bool isControl(wchar_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// Invalid UTF-8 becomes U+FFFD, as the plugin's own conversion gives it; an unreadable text, nothing.
std::wstring wideFromUtf8(const std::string& utf8) {
    std::wstring wide;
    if (wideFromCodePage(CP_UTF8, utf8.data(), utf8.size(), wide) != CODE_PAGE_CONVERTED)
        wide.clear();
    return wide;
}

// Characters the code page lacks become '?', as in the plugin's feed texts. Whatever the code
// page makes of the rest, no byte below 0x20 is stored.
std::string ansiFromWide(const std::wstring& wide) {
    std::string ansi;
    if (codePageFromWide(CP_ACP, wide.data(), wide.size(), ansi) != CODE_PAGE_CONVERTED)
        ansi.clear();
    for (char& c : ansi) {
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    }
    return ansi;
}

// At most `limit` UTF-16 units, never half a surrogate pair.
void cutWide(std::wstring& wide, size_t limit) {
    if (wide.size() <= limit)
        return;
    if (limit > 0 && wide[limit - 1] >= 0xD800 && wide[limit - 1] <= 0xDBFF)
        --limit;
    wide.resize(limit);
}

// Controls and runs of blanks become one space; blanks at the ends go, as the reader drops them.
std::string cleanCaption(const std::string& utf8) {
    std::wstring cleaned;
    bool blank = false;
    for (wchar_t c : wideFromUtf8(utf8)) {
        if (c == L' ' || isControl(c)) {
            blank = true;
            continue;
        }
        if (blank && !cleaned.empty())
            cleaned += L' ';
        blank = false;
        cleaned += c;
    }
    cutWide(cleaned, maxCaptionCharacters);
    return ansiFromWide(cleaned);
}

// An address to report but not to store, its controls shown as '?'.
std::string shownAddress(const std::string& utf8) {
    std::wstring shown = wideFromUtf8(utf8);
    for (wchar_t& c : shown) {
        if (isControl(c))
            c = L'?';
    }
    cutWide(shown, maxCaptionCharacters);
    return ansiFromWide(shown);
}

// The address a "feed:" form stands for, as the plugin reads it: "feed://host/path" is the
// http address, "feed:http://..." and "feed:https://..." the address after "feed:".
std::string withoutFeedScheme(const std::string& address) {
    if (!startsWithIgnoringAsciiCase(address.c_str(), "feed:"))
        return address;
    const std::string rest = address.substr(5);
    if (startsWithIgnoringAsciiCase(rest.c_str(), "//"))
        return "http:" + rest;
    if (startsWithIgnoringAsciiCase(rest.c_str(), "http://") || startsWithIgnoringAsciiCase(rest.c_str(), "https://"))
        return rest;
    return address;
}

bool isXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The address as stored: blanks at the ends dropped, bytes beyond ASCII percent-encoded as
// browsers send them. False for an address with a control character or a blank inside, or
// one that the plugin's fetcher refuses to split, which the plugin cannot fetch.
bool cleanAddress(const std::string& utf8, std::string& address) {
    size_t begin = 0, end = utf8.size();
    while (begin < end && isXmlBlank(utf8[begin]))
        ++begin;
    while (end > begin && isXmlBlank(utf8[end - 1]))
        --end;
    address.clear();
    static const char hex[] = "0123456789ABCDEF";
    for (size_t i = begin; i < end; ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte <= 0x20 || byte == 0x7F)
            return false;
        if (byte >= 0x80) {
            address += '%';
            address += hex[byte >> 4];
            address += hex[byte & 0xF];
        } else {
            address += static_cast<char>(byte);
        }
        if (address.size() > maxAddressBytes)
            return false;
    }
    address = withoutFeedScheme(address);
    UrlParts parts;
    return splitUrl(address.c_str(), parts) == SPLIT_OK;
}

// What the plugin requests for an address, read by the fetcher's own split: scheme, host and
// port, then the path. The host compares in any case, a scheme's own port counts as written out,
// and the path is the split's, "/" before a query right after the host and for nothing at all.
// An address the fetcher refuses is never requested: its key is its text, matching itself only.
std::string requestKey(const std::string& address) {
    UrlParts parts;
    if (splitUrl(address.c_str(), parts) != SPLIT_OK)
        return address;
    return std::string(parts.scheme == SCHEME_HTTPS ? "https" : "http") + "://" + lowerAscii(parts.host) + ":" +
           std::to_string(parts.port) + parts.path;
}

std::string storedValue(const SettingsText& settings, const std::string& key) {
    std::string value;
    return findSetting(settings, key, value) ? value : std::string();
}

int32_t feedsRead(int32_t count) {
    return boundedSetting(feedSetting::feedCount, count);
}

} // namespace

bool readFeedCount(const SettingsText& settings, int32_t& count) {
    const std::string value = storedValue(settings, feedCountKey);
    count = 0;
    if (value.empty())
        return true;
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(value.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX)
        return false;
    count = static_cast<int32_t>(parsed);
    return true;
}

std::vector<Subscription> configuredFeeds(const SettingsText& settings, int32_t count) {
    std::vector<Subscription> feeds;
    for (int32_t n = 1; n <= feedsRead(count); ++n)
        feeds.push_back({storedValue(settings, feedKey(n, feedSetting::feedCaption.key)),
                         storedValue(settings, feedKey(n, feedSetting::feedUrl.key))});
    return feeds;
}

std::vector<ImportResult> importSubscriptions(SettingsText& settings, int32_t count,
                                              const std::vector<Subscription>& subscriptions) {
    std::unordered_map<std::string, int32_t> present; // by request key, the first feed with it
    for (int32_t n = 1; n <= feedsRead(count); ++n) {
        const std::string url = storedValue(settings, feedKey(n, feedSetting::feedUrl.key));
        if (!url.empty())
            present.emplace(requestKey(url), n);
    }
    // A count beyond the limit leaves no room: the plugin would not read a feed put after it.
    int32_t last = count < 0 ? 0 : count;
    const int32_t countBefore = last;

    std::vector<ImportResult> results;
    for (const Subscription& subscription : subscriptions) {
        ImportResult result{ImportOutcome::added, 0, cleanCaption(subscription.caption), std::string()};
        if (!cleanAddress(subscription.url, result.url)) {
            result.outcome = ImportOutcome::unusableAddress;
            result.url = shownAddress(subscription.url);
            results.push_back(result);
            continue;
        }
        if (result.caption.empty())
            result.caption = result.url;
        const auto found = present.find(requestKey(result.url));
        if (found != present.end()) {
            result.outcome = ImportOutcome::alreadyPresent;
            result.position = found->second;
        } else if (last >= MAX_FEED_COUNT) {
            result.outcome = ImportOutcome::limitReached;
        } else {
            result.position = ++last;
            present.emplace(requestKey(result.url), last);
            // All four keys, so that the plugin reads no default in place of what was meant.
            setSetting(settings, feedKey(last, feedSetting::feedEnabled.key), "true");
            setSetting(settings, feedKey(last, feedSetting::feedCaption.key), result.caption);
            setSetting(settings, feedKey(last, feedSetting::feedUrl.key), result.url);
            setSetting(settings, feedKey(last, feedSetting::feedMaxItems.key),
                       std::to_string(feedSetting::feedMaxItems.defaultValue));
        }
        results.push_back(result);
    }
    if (last > countBefore)
        setSetting(settings, feedCountKey, std::to_string(last));
    return results;
}

std::vector<FeedLineBeyondCount> feedLinesBeyondCount(const SettingsText& settings, int32_t count) {
#define FEED_KEY_OF(name, key, ...) key,
    static const char* const keys[] = {ONE_FEED_SETTINGS_LIST(FEED_KEY_OF, FEED_KEY_OF, FEED_KEY_OF, FEED_KEY_OF)};
#undef FEED_KEY_OF
    std::vector<FeedLineBeyondCount> lines;
    for (int32_t n = feedsRead(count) + 1; n <= MAX_FEED_COUNT; ++n) {
        for (const char* key : keys) {
            const std::string name = feedKey(n, key);
            const auto found = settings.firstLineOfKey.find(lowerAscii(name));
            if (found != settings.firstLineOfKey.end())
                lines.push_back({name, found->second + 1});
        }
    }
    std::sort(lines.begin(), lines.end(),
              [](const FeedLineBeyondCount& a, const FeedLineBeyondCount& b) { return a.line < b.line; });
    return lines;
}
