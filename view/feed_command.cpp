// feed_command.cpp — reads a feed command text into its actions; touches no feed and no window.
#include "view/feed_command.h"

#include "frame/broadcast_dispatch.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

const char* const words[] = {
#define SKIMLET_FEED_COMMAND_TEXT(name, word) word,
    FEED_COMMAND_WORDS(SKIMLET_FEED_COMMAND_TEXT)
#undef SKIMLET_FEED_COMMAND_TEXT
};

enum class Number { Read, None, OutOfRange };

// Reads a decimal integer as strtol does (blanks, a sign, digits). A number that 32 bits cannot
// hold is read over but not taken: no feed has that position and no count is that large.
Number readNumber(const char*& cursor, int32_t& value) {
    char* end = nullptr;
    errno = 0;
    const long long number = std::strtoll(cursor, &end, 10);
    if (end == cursor)
        return Number::None;
    cursor = end;
    if (errno == ERANGE || number < INT32_MIN || number > INT32_MAX)
        return Number::OutOfRange;
    value = static_cast<int32_t>(number);
    return Number::Read;
}

// "index": without digits the first feed.
bool readToggle(const char* arguments, FeedAction& action) {
    return readNumber(arguments, action.feed) != Number::OutOfRange;
}

// One character (the blank), then "index count", both needed.
bool readMaxItems(const char* arguments, FeedAction& action) {
    if (*arguments == '\0')
        return false;
    const char* cursor = arguments + 1;
    return readNumber(cursor, action.feed) == Number::Read && readNumber(cursor, action.value) == Number::Read;
}

// One character (the blank), then "index text": the text is everything after the first blank
// behind the index's start, and may be empty.
bool readText(const char* arguments, FeedAction& action) {
    if (*arguments == '\0')
        return false;
    const char* cursor = arguments + 1;
    if (readNumber(cursor, action.feed) == Number::OutOfRange)
        return false;
    const char* blank = std::strchr(arguments + 1, ' ');
    if (!blank)
        return false;
    action.text = blank + 1;
    return true;
}

bool readArguments(const char* arguments, FeedAction& action) {
    switch (action.word) {
    case FeedCommandWord::TimerUpdate:
    case FeedCommandWord::Update:
        return true;
    case FeedCommandWord::Toggle:
        return readToggle(arguments, action);
    case FeedCommandWord::MaxItems:
        return readMaxItems(arguments, action);
    case FeedCommandWord::Caption:
    case FeedCommandWord::Url:
        return readText(arguments, action);
    }
    return false;
}

} // namespace

const char* feedCommandWord(FeedCommandWord word) {
    return words[static_cast<int>(word)];
}

FeedActions parseFeedCommand(const char* text) {
    FeedActions actions = {};
    const char* cursor = text;
    for (int i = 0; i < FEED_COMMAND_WORD_COUNT; ++i) {
        if (!consumePrefix(&cursor, words[i]))
            continue;
        FeedAction action = {static_cast<FeedCommandWord>(i), 0, 0, nullptr};
        if (readArguments(cursor, action))
            actions.list[actions.count++] = action;
    }
    return actions;
}
