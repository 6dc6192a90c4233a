// feed_menu.cpp — the feed entries of the main menu and the feed commands they send.
#include "engine/bounded_format.h"
#include "engine/feed_lock.h"
#include "engine/feed_model.h"
#include "frame/broadcast_dispatch.h"
#include "frame/content_hooks.h"
#include "frame/host_functions.h"
#include "frame/identity.h"
#include "view/feed_settings_record.h"
#include "view/feed_store.h"
#include "view/feed_updates.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// "%s%s %d": the prefix, the command word and the feed's position counted from 0.
const char* feedCommand(char (&command)[100], const char* word, int32_t n) {
    return formatBounded(command, "%s%s %d", commandPrefix(), word, static_cast<int>(n));
}

void addFeedMenu(HostMenu* feedsMenu, const Feed& feed, int32_t n) {
    char menuId[1000];
    HostMenu* menu =
        host().MakeNamedMenu(feed.caption(), formatBounded(menuId, "%s_IDFeed%d", "Skimlet", static_cast<int>(n)), true);
    char command[100];
    host().MakeMenuItem(menu, "enabled", feedCommand(command, "feeds.toggle", n), feed.enabled);
    host().MakeMenuItemString(menu, "caption", feedCommand(command, "feeds.caption", n), feed.caption());
    host().MakeMenuItemString(menu, "url", feedCommand(command, "feeds.url", n), feed.url());
    host().MakeMenuItemInt(menu, "max items", feedCommand(command, "feeds.maxitems", n), feed.maxItems, 0, 100);
    host().MakeSubmenu(feedsMenu, menu, feed.caption());
}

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

Feed* feedAt(int32_t n) {
    if (n < 0 || n >= feedList().count())
        return nullptr;
    return &feedList().at(n);
}

void toggleFeed(const char* arguments) {
    int32_t n = 0;
    if (readNumber(arguments, n) == Number::OutOfRange)
        return;
    FeedLock lock;
    if (Feed* feed = feedAt(n)) {
        feed->enabled = !feed->enabled;
        rebuildDisplayList();
    }
}

void setMaxItems(const char* arguments) {
    if (*arguments == '\0')
        return;
    const char* cursor = arguments + 1;
    int32_t n = 0;
    int32_t value = 0;
    if (readNumber(cursor, n) != Number::Read || readNumber(cursor, value) != Number::Read)
        return;
    FeedLock lock;
    if (Feed* feed = feedAt(n)) {
        feed->maxItems = value;
        rebuildDisplayList();
    }
}

// "index text": the text is everything after the first blank behind the index's start.
void setFeedText(const char* arguments, bool caption) {
    if (*arguments == '\0')
        return;
    const char* cursor = arguments + 1;
    int32_t n = 0;
    if (readNumber(cursor, n) == Number::OutOfRange)
        return;
    const char* blank = std::strchr(arguments + 1, ' ');
    if (!blank)
        return;
    FeedLock lock;
    Feed* feed = feedAt(n);
    if (!feed)
        return;
    if (caption) {
        feed->setCaption(blank + 1);
        rebuildDisplayList();
    } else {
        feed->setUrl(blank + 1);
    }
}

} // namespace

bool contentMenu(HostMenu* menu) {
    HostMenu* feedsMenu = host().MakeNamedMenu("Feeds", "Skimlet_IDFeeds", true);
    {
        FeedLock lock;
        const FeedList& feeds = feedList();
        for (int32_t n = 0; n < feeds.count(); ++n)
            addFeedMenu(feedsMenu, feeds.at(n), n);
    }
    host().MakeSubmenu(menu, feedsMenu, "Feeds");
    host().MakeMenuNOP(menu, nullptr);
    char command[100];
    host().MakeMenuItem(menu, "Timer Update", formatBounded(command, "%stimerupdate", commandPrefix()),
                        timerUpdateOn());
    host().MakeMenuItem(menu, "Force Update!", formatBounded(command, "%supdate", commandPrefix()), false);
    return true;
}

// The words are tested in a fixed order, each on what the earlier matches left.
void contentCommand(const char* text) {
    const char* cursor = text;
    if (consumePrefix(&cursor, "timerupdate"))
        setTimerUpdate(!timerUpdateOn());
    if (consumePrefix(&cursor, "update"))
        startFeedUpdate();
    if (consumePrefix(&cursor, "feeds.toggle"))
        toggleFeed(cursor);
    if (consumePrefix(&cursor, "feeds.maxitems"))
        setMaxItems(cursor);
    if (consumePrefix(&cursor, "feeds.caption"))
        setFeedText(cursor, true);
    if (consumePrefix(&cursor, "feeds.url"))
        setFeedText(cursor, false);
}
