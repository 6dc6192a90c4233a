// base_settings_list.h — the frame's own settings keys, one line each, in the order they are
// read. The frame reads and writes them by these constants; the sample settings file's test holds
// the file's keys, defaults and "[written]" marks to this list. A new key goes here, into the
// code that uses it and into docs/Skimlet.rc.
#pragma once

#include "frame/settings_key.h"

// No screen is larger; near the window system's limit of 32767 pixels a layered window fails in
// the window system itself (seen under Wine), and the surface's size would overflow.
constexpr int32_t MAX_WINDOW_SIZE = 16384;

#define BASE_SETTINGS_LIST(INTEGER, BOOLEAN, COLOUR, TEXT)                 \
    INTEGER(x, "x", 100, INT32_MIN, INT32_MAX, WRITTEN)                    \
    INTEGER(y, "y", 100, INT32_MIN, INT32_MAX, WRITTEN)                    \
    INTEGER(width, "width", 100, 0, MAX_WINDOW_SIZE, WRITTEN)              \
    INTEGER(height, "height", 100, 0, MAX_WINDOW_SIZE, WRITTEN)            \
    BOOLEAN(alphaEnabled, "alphaEnabled", false, READ_ONLY)                \
    INTEGER(alphaValue, "alphaValue", 100, INT32_MIN, INT32_MAX, READ_ONLY) \
    BOOLEAN(sctEnabled, "sctEnabled", false, READ_ONLY)                    \
    COLOUR(sctColor, "sctColor", "#FF00FF", READ_ONLY)                     \
    BOOLEAN(alwaysOnTop, "alwaysOnTop", false, READ_ONLY)                  \
    BOOLEAN(pluginToggle, "pluginToggle", false, READ_ONLY)                \
    BOOLEAN(inSlit, "inSlit", false, READ_ONLY)                            \
    TEXT(windowStyle, "style.window", "", READ_ONLY) /* a style name */

namespace baseSetting {
SETTING_DECLARATIONS(BASE_SETTINGS_LIST)
}
