// feed_settings_record.h — the feed content's settings and the drawing metrics derived from
// them. Written on the window thread by the settings read and the "timerupdate" command.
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
    bool timerUpdate;
    bool reconfigureUpdate;
    StyleElement* listStyle;
    StyleElement* selectStyle;
    StyleElement* descriptionStyle;
    HPEN separatorPen; // owned; replaced by every settings read, deleted at shutdown
    int32_t fontHeight; // at least 1 once settings are read: title bar, description offset
    int32_t lineHeight; // at least fontHeight once settings are read
    UINT_PTR timerId;   // 0 when no timer is armed
};

FeedSettings& feedSettings();
