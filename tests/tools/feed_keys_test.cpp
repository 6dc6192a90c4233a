// Subscriptions added to the settings file, judged by reading the result as the shell reads it:
// existing feeds and other lines stay, duplicates are found as the plugin would request them,
// hostile texts add no line of their own, and the plugin's feed limit holds.
#include "tools/feed_keys.h"

#include "shell_reading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Imports subscriptions into settings texts held in memory and checks the outcome from two sides:
// the results the import reports, and the bytes it leaves, which ShellReading reads back by key.
// Most tests go through one helper that parses a text, reads its feed count, imports and turns the
// settings back into bytes, so each case starts from a fresh text. The others call the count
// reader, the search for feed lines past the count and the list of configured feeds directly.
struct Imported {
    std::vector<ImportResult> results;
    std::string bytes;
};

// The import changes settings in place, so the bytes must be taken after it. An unreadable count
// fails the expectation but does not stop the helper: the import still runs with whatever count
// then holds.
Imported import(const std::string& file, const std::vector<Subscription>& subscriptions) {
    SettingsText settings = parseSettingsText(file);
    int32_t count = 0;
    EXPECT_TRUE(readFeedCount(settings, count));
    Imported imported;
    imported.results = importSubscriptions(settings, count, subscriptions);
    imported.bytes = settingsBytes(settings);
    return imported;
}

// Feed numbers start at 1 and are written without padding: key(3, "url") gives
// "Skimlet.feed[3].url".
std::string key(int n, const char* field) {
    return "Skimlet.feed[" + std::to_string(n) + "]." + field;
}

// Counts line ends, so a last line without one would not be counted.
size_t lineCount(const std::string& bytes) {
    size_t lines = 0;
    for (char c : bytes)
        lines += c == '\n';
    return lines;
}

// The key matches in any case, and blanks around the number are ignored. A missing, commented-out
// or empty count is readable as 0, and -3 is handed on as it stands. Trailing text, a hexadecimal
// form or 2147483648, one more than an int32_t holds, makes the count unreadable instead of being
// cut to the part that parses.
TEST(FeedKeys, FeedCountIsReadAsThePluginReadsIt) {
    struct Case {
        const char* file;
        bool readable;
        int32_t count;
    } cases[] = {
        {"", true, 0},
        {"Skimlet.feedCount:\n", true, 0},
        {"skimlet.FEEDCOUNT:  12 \n", true, 12},
        {"Skimlet.feedCount: -3\n", true, -3},
        {"# Skimlet.feedCount: 5\n", true, 0},
        {"Skimlet.feedCount: 2147483647\n", true, 2147483647},
        {"Skimlet.feedCount: 12 feeds\n", false, 0},
        {"Skimlet.feedCount: 0x10\n", false, 0},
        {"Skimlet.feedCount: 2147483648\n", false, 0},
    };
    for (const Case& c : cases) {
        // No case expects -99, so a reader that reports success without setting the count fails
        // the comparison.
        int32_t count = -99;
        EXPECT_EQ(readFeedCount(parseSettingsText(c.file), count), c.readable) << c.file;
        if (c.readable) {
            EXPECT_EQ(count, c.count) << c.file;
        }
    }
}

TEST(FeedKeys, NewFeedsFollowTheExistingOnesWhichStayAsTheyAre) {
    // The count of 2 covers a feed[2] that has no lines. New feeds are numbered from the count and
    // not from the lines found, so they become 3 and 4 and the gap at 2 stays empty.
    const std::string before = "Skimlet.x: 250\r\n"
                               "Skimlet.feedCount: 2\r\n"
                               "Skimlet.feed[1].enabled: false\r\n"
                               "Skimlet.feed[1].caption: Old\r\n"
                               "Skimlet.feed[1].url: http://old.example.org/rss\r\n"
                               "Skimlet.feed[1].maxItems: 5\r\n"
                               "# a comment\r\n";
    const Imported imported = import(before, {{"News", "http://news.example.org/rss.xml"},
                                              {"Science", "http://science.example.org/rdf"}});
    ASSERT_EQ(imported.results.size(), 2u);
    EXPECT_EQ(imported.results[0].outcome, ImportOutcome::added);
    EXPECT_EQ(imported.results[0].position, 3);
    EXPECT_EQ(imported.results[1].position, 4);

    const ShellReading shell(imported.bytes);
    EXPECT_EQ(shell.value("Skimlet.feedCount"), "4");
    EXPECT_EQ(shell.value("Skimlet.x"), "250");
    EXPECT_EQ(shell.value(key(1, "caption")), "Old");
    EXPECT_EQ(shell.value(key(1, "maxItems")), "5");
    EXPECT_EQ(shell.value(key(2, "url")), "<absent>");
    EXPECT_EQ(shell.value(key(3, "enabled")), "true");
    EXPECT_EQ(shell.value(key(3, "caption")), "News");
    EXPECT_EQ(shell.value(key(3, "url")), "http://news.example.org/rss.xml");
    EXPECT_EQ(shell.value(key(3, "maxItems")), "20");
    EXPECT_EQ(shell.value(key(4, "caption")), "Science");

    // Every line before stays; only the count's value changed.
    std::string expected = before;
    // Old and new text are both 12 characters long, so nothing after the count shifts and the old
    // file must reappear as an exact prefix of the new one.
    expected.replace(expected.find("feedCount: 2"), 12, "feedCount: 4");
    EXPECT_EQ(imported.bytes.substr(0, expected.size()), expected);
    // Each added feed brings four lines (enabled, caption, url, maxItems), so two feeds bring 8;
    // the count line was there already and adds none.
    EXPECT_EQ(lineCount(imported.bytes), lineCount(before) + 8);
}

// A line is found when its feed number lies above the count and its field is one the import
// writes. It is reported in file order, with the key in its usual spelling and a line number
// counted from 1: SKIMLET.FEED[6].MAXITEMS on the third line comes back as
// Skimlet.feed[6].maxItems, 3. A negative or missing count works as 0, so even feed[1] is beyond
// -4. Comment lines starting with # or ! do not count, nor does a padded number such as [06].
TEST(FeedKeys, LinesAnImportWouldTakeAreFound) {
    struct Case {
        const char* file;
        std::vector<std::pair<std::string, size_t>> found;
    } cases[] = {
        {"Skimlet.feedCount: 1\nSkimlet.feed[1].url: http://one/\n", {}},
        {"Skimlet.feedCount: 5\n# Skimlet.feed[7].url: http://comment/\n! Skimlet.feed[6].url: x\n", {}},
        {"Skimlet.feedCount: 5\nSkimlet.feed[7].url: http://mine/\nSKIMLET.FEED[6].MAXITEMS: 3\n",
         {{"Skimlet.feed[7].url", 2}, {"Skimlet.feed[6].maxItems", 3}}},
        {"Skimlet.feedCount: -4\nSkimlet.feed[1].enabled: true\n", {{"Skimlet.feed[1].enabled", 2}}},
        {"Skimlet.feed[2].caption: x\n", {{"Skimlet.feed[2].caption", 1}}},
        // Beyond the plugin's limit no import writes, and other keys are not the plugin's.
        {"Skimlet.feedCount: 5\nSkimlet.feed[1001].url: x\nSkimlet.feed[6].note: x\nSkimlet.feed[06].url: x\n", {}},
        {"Skimlet.feedCount: 1000\nSkimlet.feed[1000].url: x\n", {}},
    };
    for (const Case& c : cases) {
        const SettingsText settings = parseSettingsText(c.file);
        int32_t count = 0;
        ASSERT_TRUE(readFeedCount(settings, count)) << c.file;
        std::vector<std::pair<std::string, size_t>> found;
        for (const FeedLineBeyondCount& line : feedLinesBeyondCount(settings, count))
            found.push_back({line.key, line.line});
        EXPECT_EQ(found, c.found) << c.file;
    }
}

TEST(FeedKeys, AddressesCompareAsThePluginWouldRequestThem) {
    const std::string file = "Skimlet.feedCount: 5\n"
                             "Skimlet.feed[1].url: http://Example.org/Feed?a=1\n"
                             "Skimlet.feed[2].url: http://bare.example.org\n"
                             "Skimlet.feed[3].url: https://secure.example.org:8443/rss\n"
                             "Skimlet.feed[4].url: feed://wrapped.example.org/rss\n"
                             "Skimlet.feed[5].url: http://example.org/?x\n";
    struct Case {
        const char* url;
        int32_t duplicateOf; // 0: a new feed
    } cases[] = {
        {"http://Example.org/Feed?a=1", 1},
        {"http://EXAMPLE.ORG/Feed?a=1", 1},
        {"HTTP://example.org:80/Feed?a=1", 1},
        {"http://example.org:0080/Feed?a=1", 1},
        {"feed://example.org/Feed?a=1", 1},
        {"feed:http://example.org/Feed?a=1", 1},
        {"https://example.org/Feed?a=1", 0},
        {"http://example.org:8080/Feed?a=1", 0},
        {"https://SECURE.example.org:8443/rss", 3},
        {"feed:https://secure.example.org:8443/rss", 3},
        {"http://secure.example.org:8443/rss", 0},
        {"https://secure.example.org/rss", 0},
        {"http://wrapped.example.org/rss", 4},
        {"http://wrapped.example.org:80/rss", 4},
        {"  http://example.org/Feed?a=1\n", 1},
        {"http://example.org/feed?a=1", 0},
        {"http://example.org/Feed?a=2", 0},
        {"http://bare.example.org/", 2},
        {"http://bare.example.org", 2},
        {"http://bare.example.org?", 0},
        {"http://bare.example.org/?", 0},
        {"http://bare.example.org/index", 0},
        {"http://Example.org?x", 5},
        {"http://example.org/?x", 5},
    };
    for (const Case& c : cases) {
        // Each address is imported alone into the original file, so one case cannot make a later
        // one a duplicate.
        const Imported imported = import(file, {{"x", c.url}});
        ASSERT_EQ(imported.results.size(), 1u);
        const ImportResult& result = imported.results[0];
        if (c.duplicateOf) {
            EXPECT_EQ(result.outcome, ImportOutcome::alreadyPresent) << c.url;
            // For a duplicate, the position is that of the feed already in the file.
            EXPECT_EQ(result.position, c.duplicateOf) << c.url;
            EXPECT_EQ(imported.bytes, file) << c.url;
        } else {
            EXPECT_EQ(result.outcome, ImportOutcome::added) << c.url;
        }
    }
    // The same feed twice in one list, in two folders say, is added once.
    const Imported twice = import("", {{"a", "http://a.example.org/"}, {"b", "http://A.example.org/"}});
    // An entry is also compared with those added earlier in the same call; these two differ only
    // in the case of the host, so the second points to position 1.
    EXPECT_EQ(twice.results[1].outcome, ImportOutcome::alreadyPresent);
    EXPECT_EQ(twice.results[1].position, 1);
    EXPECT_EQ(ShellReading(twice.bytes).value("Skimlet.feedCount"), "1");
}

TEST(FeedKeys, HostileCaptionsBecomeOneLine) {
    // Some literals below are split because a hex escape takes in every hex digit after it: joined
    // to "bell", \x1F would be read as \x1Fbe.
    struct Case {
        std::string caption;
        std::string stored;
    } cases[] = {
        {"Evil\r\nSkimlet.x: 5", "Evil Skimlet.x: 5"},
        {"\n\tTabbed\tand\x01\x1F" "bell\x7F ", "Tabbed and bell"},
        {"Line\xE2\x80\xA8" "sep\xC2\x85next\xE2\x80\xA9" "end", "Line sep next end"},
        {"Caf\xC3\xA9 \xE6\x97\xA5", "Caf\xE9 ?"}, // the ANSI code page of the tests is 1252
        {"\xFF\xFE broken", "?? broken"},
        {"", "http://a.example.org/"},
        {" \r\n ", "http://a.example.org/"},
        {std::string(300, 'c'), std::string(maxCaptionCharacters, 'c')},
    };
    for (const Case& c : cases) {
        const Imported imported = import("Skimlet.x: 1\n", {{c.caption, "http://a.example.org/"}});
        EXPECT_EQ(imported.results[0].caption, c.stored) << c.caption;
        const ShellReading shell(imported.bytes);
        EXPECT_EQ(shell.value(key(1, "caption")), c.stored) << c.caption;
        EXPECT_EQ(shell.value("Skimlet.x"), "1") << c.caption;
        // The original line, a new count line and the four lines of the feed make 6.
        EXPECT_EQ(lineCount(imported.bytes), 6u) << c.caption;
    }
}

// Blanks are refused only inside an address; around it they are trimmed, as the address comparison
// test shows. The first address here would otherwise write a Skimlet.x line of its own. The rest
// lack a scheme or a host, or hold a control character.
TEST(FeedKeys, AddressesWithControlsOrBlanksAreRefusedAndOthersStoredPlain) {
    for (const char* url : {"http://a.example.org/\r\nSkimlet.x: 5", "http://a.example.org/a b", "http://a\x01.org/",
                            "http://a.example.org/\x7F", "news.example.org/rss", "http:///path", "http://", "feed:news.example.org/rss", "feed://", "",
                            " \t "}) {
        const Imported imported = import("Skimlet.x: 1\n", {{"Caption", url}});
        EXPECT_EQ(imported.results[0].outcome, ImportOutcome::unusableAddress) << url;
        // The address reported for a refusal must be free of line ends too, although none of it
        // reaches the file.
        EXPECT_EQ(imported.results[0].url.find_first_of("\r\n"), std::string::npos) << url;
        EXPECT_EQ(imported.bytes, "Skimlet.x: 1\n") << url;
    }
    // The 21 characters in front of the p's take this address past maxAddressBytes.
    const Imported tooLong = import("", {{"c", "http://a.example.org/" + std::string(maxAddressBytes, 'p')}});
    EXPECT_EQ(tooLong.results[0].outcome, ImportOutcome::unusableAddress);

    // A feed: form is stored as the address it stands for; the scheme and port of others stay.
    struct Stored {
        const char* given;
        const char* stored;
    } stored[] = {
        {"feed://a.example.org/rss", "http://a.example.org/rss"},
        {"FEED:https://a.example.org:8443/rss", "https://a.example.org:8443/rss"},
        {"feed:http://a.example.org/rss", "http://a.example.org/rss"},
        {"https://a.example.org:8443/rss", "https://a.example.org:8443/rss"},
    };
    for (const Stored& c : stored) {
        const Imported imported = import("", {{"c", c.given}});
        EXPECT_EQ(imported.results[0].url, c.stored) << c.given;
        EXPECT_EQ(ShellReading(imported.bytes).value(key(1, "url")), c.stored) << c.given;
    }

    // Beyond ASCII, the UTF-8 bytes are sent percent-encoded, as browsers send them.
    const Imported encoded = import("", {{"c", "http://a.example.org/caf\xC3\xA9?q=\xE2\x82\xAC"}});
    // The two bytes of the accented letter become %C3%A9 and the three of the euro sign %E2%82%AC,
    // while "?" and "=" stay as they are.
    EXPECT_EQ(ShellReading(encoded.bytes).value(key(1, "url")), "http://a.example.org/caf%C3%A9?q=%E2%82%AC");
}

// These hold no blank or control character and are refused for their form: a foreign scheme, a
// user name, a bracketed IPv6 host, a port that is empty, not a number or above 65535, or no host
// before the query.
TEST(FeedKeys, AddressesThePluginsFetcherRefusesAreNotStored) {
    for (const char* url : {"ftp://a.example.org/rss", "http://user@a.example.org/rss", "http://[::1]/rss",
                            "http://a.example.org:99999/rss", "http://a.example.org:/rss", "http://?query",
                            "http://a.example.org:8x/rss"}) {
        const Imported imported = import("Skimlet.x: 1\n", {{"Caption", url}});
        EXPECT_EQ(imported.results[0].outcome, ImportOutcome::unusableAddress) << url;
        EXPECT_EQ(imported.bytes, "Skimlet.x: 1\n") << url;
    }
}

// From 998 the first two feeds take places 999 and 1000 and the third is turned down. A count
// already past the limit stays at 1500 and is not lowered, and -3 works as 0, so three feeds bring
// it to 3.
TEST(FeedKeys, ThePluginsFeedLimitHolds) {
    const std::vector<Subscription> three = {
        {"a", "http://a.example.org/"}, {"b", "http://b.example.org/"}, {"c", "http://c.example.org/"}};
    struct Case {
        int32_t count;
        int added;
        const char* countAfter;
    } cases[] = {{998, 2, "1000"}, {1000, 0, "1000"}, {1500, 0, "1500"}, {-3, 3, "3"}};
    for (const Case& c : cases) {
        const std::string file = "Skimlet.feedCount: " + std::to_string(c.count) + "\n";
        const Imported imported = import(file, three);
        int added = 0;
        for (const ImportResult& result : imported.results) {
            added += result.outcome == ImportOutcome::added;
            // A feed left out must be reported as over the limit, not as a duplicate or an
            // unusable address.
            if (result.outcome != ImportOutcome::added) {
                EXPECT_EQ(result.outcome, ImportOutcome::limitReached) << c.count;
            }
        }
        EXPECT_EQ(added, c.added) << c.count;
        const ShellReading shell(imported.bytes);
        EXPECT_EQ(shell.value("Skimlet.feedCount"), c.countAfter) << c.count;
        EXPECT_EQ(shell.value(key(1001, "url")), "<absent>") << c.count;
        // With no room left, not even the count line may be rewritten.
        if (c.added == 0) {
            EXPECT_EQ(imported.bytes, file) << c.count;
        }
    }
}

// The list has one entry for each number up to the count, so index i is feed[i + 1]. Feed 2 has no
// lines and yields an empty entry, which keeps feed 3 at index 2; feed 4 lies past the count and
// is left out.
TEST(FeedKeys, ConfiguredFeedsAreThoseThePluginReads) {
    const SettingsText settings = parseSettingsText("Skimlet.feedCount: 3\n"
                                                    "Skimlet.feed[1].caption: One\n"
                                                    "Skimlet.feed[1].url: http://one.example.org/\n"
                                                    "Skimlet.feed[3].url: http://three.example.org/\n"
                                                    "Skimlet.feed[4].url: http://beyond.example.org/\n");
    const std::vector<Subscription> feeds = configuredFeeds(settings, 3);
    ASSERT_EQ(feeds.size(), 3u);
    EXPECT_EQ(feeds[0].caption, "One");
    EXPECT_EQ(feeds[0].url, "http://one.example.org/");
    EXPECT_EQ(feeds[1].url, "");
    EXPECT_EQ(feeds[2].url, "http://three.example.org/");
    // The count passed in decides, not the 3 in the text: 5000 is cut to MAX_FEED_COUNT, and a
    // negative one gives an empty list.
    EXPECT_EQ(configuredFeeds(settings, 5000).size(), static_cast<size_t>(MAX_FEED_COUNT));
    EXPECT_TRUE(configuredFeeds(settings, -1).empty());
}

} // namespace
