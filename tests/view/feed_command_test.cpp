// The reading of feed command texts into actions, without a plugin: which words a text carries,
// and what each word takes from behind it.
#include "view/feed_command.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One action per entry: the word, then what the word reads ("feeds.caption 1 [text]").
std::string describe(const FeedActions& actions) {
    std::string text;
    for (int i = 0; i < actions.count; ++i) {
        const FeedAction& action = actions.list[i];
        if (!text.empty())
            text += "; ";
        text += feedCommandWord(action.word);
        switch (action.word) {
        case FeedCommandWord::TimerUpdate:
        case FeedCommandWord::Update:
            break;
        case FeedCommandWord::Toggle:
            text += " " + std::to_string(action.feed);
            break;
        case FeedCommandWord::MaxItems:
            text += " " + std::to_string(action.feed) + " " + std::to_string(action.value);
            break;
        case FeedCommandWord::Caption:
        case FeedCommandWord::Url:
            text += " " + std::to_string(action.feed) + " [" + action.text + "]";
            break;
        }
    }
    return text;
}

struct CommandCase {
    const char* command;  // with the prefix removed
    const char* expected; // as describe() gives the actions
};

template <size_t N> void expectActions(const CommandCase (&cases)[N]) {
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.command + "\"");
        EXPECT_EQ(describe(parseFeedCommand(c.command)), c.expected);
    }
}

TEST(FeedCommand, EachWordReadsItsArguments) {
    const CommandCase cases[] = {
        {"timerupdate", "timerupdate"},
        {"update", "update"},
        {"updates now", "update"},
        // The index after the word, blanks skipped; without digits the first feed.
        {"feeds.toggle 2", "feeds.toggle 2"},
        {"feeds.toggle   2", "feeds.toggle 2"},
        {"feeds.toggle -1", "feeds.toggle -1"},
        {"feeds.toggle", "feeds.toggle 0"},
        {"feeds.toggle x", "feeds.toggle 0"},
        {"feeds.toggle 2147483647", "feeds.toggle 2147483647"},
        {"feeds.toggle 2147483648", ""},
        {"feeds.toggle -2147483649", ""},
        {"feeds.toggle 99999999999999999999999", ""},
        // Index and count, both needed, the count unbounded here.
        {"feeds.maxitems 0 150", "feeds.maxitems 0 150"},
        {"feeds.maxitems 1 -5", "feeds.maxitems 1 -5"},
        {"feeds.maxitems 0", ""},
        {"feeds.maxitems 0 ", ""},
        {"feeds.maxitems 0 x", ""},
        {"feeds.maxitems", ""},
        {"feeds.maxitems x 5", ""},
        {"feeds.maxitems 0 4294967296", ""},
        // The text is everything after the first blank behind the index's start.
        {"feeds.caption 1 Morning news", "feeds.caption 1 [Morning news]"},
        {"feeds.caption 1 ", "feeds.caption 1 []"},
        {"feeds.caption 2  two  blanks ", "feeds.caption 2 [ two  blanks ]"},
        {"feeds.caption x Y", "feeds.caption 0 [Y]"},
        {"feeds.caption 1", ""},
        {"feeds.caption", ""},
        {"feeds.caption 9999999999 X", ""},
        {"feeds.url 0 http://example.org/a b", "feeds.url 0 [http://example.org/a b]"},
        {"feeds.url 0", ""},
        {"feeds.url", ""},
        // Words are compared case-sensitively, at the start of the text only.
        {"Timerupdate", ""},
        {"FEEDS.TOGGLE 0", ""},
        {"feeds toggle 0", ""},
        {" feeds.toggle 0", ""},
        {"xfeeds.toggle 0", ""},
        {"upd", ""},
        {"", ""},
    };
    expectActions(cases);
}

TEST(FeedCommand, EachWordIsTestedOnWhatTheEarlierMatchesLeft) {
    const CommandCase cases[] = {
        {"timerupdateupdate", "timerupdate; update"},
        {"timerupdatefeeds.toggle 1", "timerupdate; feeds.toggle 1"},
        {"updatefeeds.toggle 9", "update; feeds.toggle 9"},
        // A word's arguments are read from the rest of the text, the later words included.
        {"feeds.togglefeeds.maxitems 0 5", "feeds.toggle 0; feeds.maxitems 0 5"},
        {"feeds.urlfeeds.caption 1 X", "feeds.url 0 [1 X]"},
        // The cursor stays behind the word: a word whose arguments come between is not reached.
        {"feeds.maxitems 0 5feeds.caption 1 X", "feeds.maxitems 0 5"},
        {"timerupdateupdatefeeds.togglefeeds.maxitems 1 2feeds.url 3 Z",
         "timerupdate; update; feeds.toggle 0; feeds.maxitems 1 2"},
        // A word before one earlier in the list leaves that one unread.
        {"feeds.toggle 0timerupdate", "feeds.toggle 0"},
        {"updatetimerupdate", "update"},
    };
    expectActions(cases);
}

} // namespace
