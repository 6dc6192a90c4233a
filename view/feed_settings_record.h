// feed_settings_record.h — the feed content's settings and the drawing metrics derived from
// them: a value that only the settings read writes, on the window thread. The running state that
// commands change (the timer switch) and the objects made from the settings (the update timer,
// the separator pen) are kept by their users. The keys that fill it, with their defaults, are
// those of view/feed_settings_list.h.
#pragma once

#include "frame/host_interface.h"

#include <cstdint>

struct FeedMargins {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct FeedSettings {
    int32_t timerMinutes;
    bool showTitlebar;
    int32_t scrollSpeed;
    bool popupNotify;
    int32_t descriptionLines;
    FeedMargins margin;
    bool reconfigureUpdate;
    StyleElement* listStyle;
    StyleElement* selectStyle;
    StyleElement* descriptionStyle;
    int32_t fontHeight; // at least 1 once settings are read: title bar, description offset
    int32_t lineHeight; // at least fontHeight once settings are read
};

// The settings of the latest read; all zero before the first.
const FeedSettings& feedSettings();
