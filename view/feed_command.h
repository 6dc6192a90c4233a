// feed_command.h — the feed command words and the reading of a command text into the actions
// it asks for; the carrying out is the feed menu's.
#pragma once

#include <cstdint>

// X(name, word): the words behind the plugin's prefix, in the order a command text is read. The
// menu sends them and the reader takes them from this one list.
#define FEED_COMMAND_WORDS(X)                                                                                  \
    X(TimerUpdate, "timerupdate")                                                                             \
    X(Update, "update")                                                                                       \
    X(Toggle, "feeds.toggle")                                                                                 \
    X(MaxItems, "feeds.maxitems")                                                                             \
    X(Caption, "feeds.caption")                                                                               \
    X(Url, "feeds.url")

enum class FeedCommandWord {
#define SKIMLET_FEED_COMMAND_NAME(name, word) name,
    FEED_COMMAND_WORDS(SKIMLET_FEED_COMMAND_NAME)
#undef SKIMLET_FEED_COMMAND_NAME
};

const char* feedCommandWord(FeedCommandWord word);

struct FeedAction {
    FeedCommandWord word;
    int32_t feed;     // the feed's position counted from 0, not yet checked against the list
    int32_t value;    // the number of items, for MaxItems
    const char* text; // the new caption or address, inside the command text
};

enum {
#define SKIMLET_FEED_COMMAND_ONE(name, word) +1
    FEED_COMMAND_WORD_COUNT = 0 FEED_COMMAND_WORDS(SKIMLET_FEED_COMMAND_ONE)
#undef SKIMLET_FEED_COMMAND_ONE
};

// Each word at most once, in the list's order.
struct FeedActions {
    FeedAction list[FEED_COMMAND_WORD_COUNT];
    int count;
};

// Reads text (the command with the prefix removed): each word is tested in the list's order on
// what the earlier matches left, and its arguments are read from behind it. A word whose
// arguments are missing or out of range gives no action. Never null text.
FeedActions parseFeedCommand(const char* text);
