// feed_menu.cpp — the feed entries of the main menu, and the carrying out of the feed commands
// they send.
#include "engine/feed_lock.h"
#include "engine/feed_model.h"
#include "frame/content_hooks.h"
#include "frame/core_menu.h"
#include "frame/host_functions.h"
#include "frame/identity.h"
#include "kit/bounded_format.h"
#include "view/feed_command.h"
#include "view/feed_settings_record.h"
#include "view/feed_store.h"
#include "view/feed_updates.h"

#include <cstdint>

namespace {

// "%s%s %d": the prefix, the command word and the feed's position counted from 0.
const char* feedCommand(char (&command)[COMMAND_TEXT_SIZE], FeedCommandWord word, int32_t n) {
    return formatBounded(command, "%s%s %d", commandPrefix(), feedCommandWord(word), static_cast<int>(n));
}

// "%s%s": the prefix and a word that takes no arguments.
const char* plainCommand(char (&command)[COMMAND_TEXT_SIZE], FeedCommandWord word) {
    return formatBounded(command, "%s%s", commandPrefix(), feedCommandWord(word));
}

// Each item's command ends in the feed's position, so the third feed's toggle sends the prefix
// followed by "feeds.toggle 2". The one command buffer is refilled for every item, which relies on
// the host having taken the text before its call returns. The caller holds the feed lock.
void addFeedMenu(HostMenu* feedsMenu, const Feed& feed, int32_t n) {
    char menuId[MENU_ID_SIZE];
    HostMenu* menu = host().MakeNamedMenu(
        feed.caption(), formatBounded(menuId, "%s_IDFeed%d", identityNames().name, static_cast<int>(n)), true);
    char command[COMMAND_TEXT_SIZE];
    host().MakeMenuItem(menu, "enabled", feedCommand(command, FeedCommandWord::Toggle, n), feed.enabled);
    host().MakeMenuItemString(menu, "caption", feedCommand(command, FeedCommandWord::Caption, n), feed.caption());
    host().MakeMenuItemString(menu, "url", feedCommand(command, FeedCommandWord::Url, n), feed.url());
    host().MakeMenuItemInt(menu, "max items", feedCommand(command, FeedCommandWord::MaxItems, n), feed.maxItems, 0,
                           100);
    host().MakeSubmenu(feedsMenu, menu, feed.caption());
}

// The position comes from command text and is unchecked until here; a position outside the list,
// or any position in an empty list, gives null. The pointer is good only while the caller keeps
// the feed lock, since a settings read destroys the feeds.
Feed* feedAt(int32_t n) {
    if (n < 0 || n >= feedList().count())
        return nullptr;
    return &feedList().at(n);
}

void changeFeed(const FeedAction& action) {
    // Taken before the lookup and held through rebuildDisplayList(), which needs it, so the worker
    // cannot change the feed in between.
    FeedLock lock;
    Feed* feed = feedAt(action.feed);
    if (!feed)
        return;
    switch (action.word) {
    case FeedCommandWord::Toggle:
        feed->enabled = !feed->enabled;
        break;
    case FeedCommandWord::MaxItems:
        feed->maxItems = action.value;
        break;
    case FeedCommandWord::Caption:
        feed->setCaption(action.text);
        break;
    case FeedCommandWord::Url:
        feed->setUrl(action.text); // the address is not shown
        return;
    // carryOut() handles these two itself; they name no feed.
    case FeedCommandWord::TimerUpdate:
    case FeedCommandWord::Update:
        return;
    }
    rebuildDisplayList();
}

void carryOut(const FeedAction& action) {
    switch (action.word) {
    case FeedCommandWord::TimerUpdate:
        setTimerUpdate(!timerUpdateOn());
        break;
    case FeedCommandWord::Update:
        startFeedUpdate();
        break;
    default:
        changeFeed(action);
        break;
    }
}

} // namespace

bool contentMenu(HostMenu* menu) {
    char menuId[MENU_ID_SIZE];
    HostMenu* feedsMenu =
        host().MakeNamedMenu("Feeds", formatBounded(menuId, "%s_IDFeeds", identityNames().name), true);
    {
        // The worker changes feeds, so their texts are read under the lock; the block lets it go
        // before the remaining menu calls.
        FeedLock lock;
        const FeedList& feeds = feedList();
        for (int32_t n = 0; n < feeds.count(); ++n)
            addFeedMenu(feedsMenu, feeds.at(n), n);
    }
    host().MakeSubmenu(menu, feedsMenu, "Feeds");
    host().MakeMenuNOP(menu, nullptr);
    char command[COMMAND_TEXT_SIZE];
    // The command carries no state: it flips the switch as it stands when the command arrives, not
    // as the menu showed it.
    host().MakeMenuItem(menu, "Timer Update", plainCommand(command, FeedCommandWord::TimerUpdate), timerUpdateOn());
    host().MakeMenuItem(menu, "Force Update!", plainCommand(command, FeedCommandWord::Update), false);
    return true;
}

// The actions point into text for a new caption or address, so text must stay unchanged until the
// loop ends. "feeds.maxitems 2 30" becomes one action that gives the third feed the value 30.
void contentCommand(const char* text) {
    const FeedActions actions = parseFeedCommand(text);
    for (int i = 0; i < actions.count; ++i)
        carryOut(actions.list[i]);
}
