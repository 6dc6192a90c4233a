// feed_settings_list.h — the feed content's settings keys, one line each, in the order they are
// read: the content's own, then each feed's, whose keys carry the feed's position, counted from
// 1, in place of the %d. The content reads and writes them by these constants, the subscriptions
// tool reads and adds feeds by them (this header needs nothing of the view: the tools include it
// and link only the engine), and the sample settings file's test holds the file to this list.
// A new key goes here, into the code that uses it and into docs/Skimlet.rc.
#pragma once

#include "frame/settings_key.h"

// A larger "feedCount" reads this many feeds: each feed costs the read four host calls, and an
// unbounded count would keep the shell's thread busy for days.
constexpr int32_t MAX_FEED_COUNT = 1000;

#define FEED_SETTINGS_LIST(INTEGER, BOOLEAN, COLOUR, TEXT)                                  \
    INTEGER(timer, "timer", 10, INT32_MIN, INT32_MAX, READ_ONLY) /* minutes */              \
    BOOLEAN(showTitlebar, "showTitlebar", false, READ_ONLY)                                 \
    INTEGER(scrollSpeed, "scrollSpeed", 1, INT32_MIN, INT32_MAX, READ_ONLY)                 \
    BOOLEAN(popupNotify, "popupNotify", false, READ_ONLY)                                   \
    INTEGER(descriptionLines, "descriptionLines", 0, INT32_MIN, INT32_MAX, READ_ONLY)       \
    INTEGER(marginLeft, "margin.left", 10, INT32_MIN, INT32_MAX, READ_ONLY)                 \
    INTEGER(marginTop, "margin.top", 10, INT32_MIN, INT32_MAX, READ_ONLY)                   \
    INTEGER(marginRight, "margin.right", 10, INT32_MIN, INT32_MAX, READ_ONLY)               \
    INTEGER(marginBottom, "margin.bottom", 10, INT32_MIN, INT32_MAX, READ_ONLY)             \
    BOOLEAN(timerUpdate, "timerUpdate", false, WRITTEN)                                     \
    BOOLEAN(reconfigureUpdate, "reconfigureUpdate", false, READ_ONLY)                       \
    INTEGER(feedCount, "feedCount", 0, 0, MAX_FEED_COUNT, READ_ONLY) /* feeds never change */ \
    TEXT(listStyle, "style.list", "", READ_ONLY) /* style names */                          \
    TEXT(selectStyle, "style.select", "", READ_ONLY)                                        \
    TEXT(descriptionStyle, "style.description", "", READ_ONLY)

// Read after "feedCount", before the styles.
#define ONE_FEED_SETTINGS_LIST(INTEGER, BOOLEAN, COLOUR, TEXT)                         \
    BOOLEAN(feedEnabled, "feed[%d].enabled", false, WRITTEN)                           \
    TEXT(feedUrl, "feed[%d].url", "", WRITTEN)                                         \
    TEXT(feedCaption, "feed[%d].caption", "", WRITTEN)                                 \
    INTEGER(feedMaxItems, "feed[%d].maxItems", 20, INT32_MIN, INT32_MAX, WRITTEN)

namespace feedSetting {
SETTING_DECLARATIONS(FEED_SETTINGS_LIST)
SETTING_DECLARATIONS(ONE_FEED_SETTINGS_LIST)
}
