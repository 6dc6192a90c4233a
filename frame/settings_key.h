// settings_key.h — what the plugin knows of one settings key: its name under the plugin's own
// prefix, its default, the range an integer is held to, and whether the plugin ever writes the
// key back. Each layer lists its own keys once, as an X-macro of these records: the frame's in
// frame/base_settings_list.h, the feed content's in view/feed_settings_list.h (the frame never
// sees the content's keys). This header and the lists need nothing but <cstdint>, so the tools,
// which link only the engine, read the feed keys from the very list the plugin reads them by.
#pragma once

#include <cstdint>

enum SettingWriteBack : bool { READ_ONLY = false, WRITTEN = true };

// A value outside [minimum, maximum] is taken as the nearer end.
struct IntegerSetting {
    const char* key;
    int32_t defaultValue;
    int32_t minimum;
    int32_t maximum;
    SettingWriteBack written;
};
struct BooleanSetting {
    const char* key;
    bool defaultValue;
    SettingWriteBack written;
};
// The default in the file's own form, "#rrggbb".
struct ColourSetting {
    const char* key;
    const char* defaultValue;
    SettingWriteBack written;
};
struct TextSetting {
    const char* key;
    const char* defaultValue;
    SettingWriteBack written;
};

constexpr int32_t boundedSetting(const IntegerSetting& setting, int32_t value) {
    return value < setting.minimum ? setting.minimum : value > setting.maximum ? setting.maximum : value;
}

// The lists take one generator per kind: INTEGER(name, key, default, minimum, maximum, written),
// BOOLEAN(name, key, default, written), COLOUR(...) and TEXT(...) as BOOLEAN. These declare each
// key as a constant of its name.
#define SETTING_DECLARE_INTEGER(name, key, defaultValue, minimum, maximum, written) \
    constexpr IntegerSetting name{key, defaultValue, minimum, maximum, written};
#define SETTING_DECLARE_BOOLEAN(name, key, defaultValue, written) \
    constexpr BooleanSetting name{key, defaultValue, written};
#define SETTING_DECLARE_COLOUR(name, key, defaultValue, written) \
    constexpr ColourSetting name{key, defaultValue, written};
#define SETTING_DECLARE_TEXT(name, key, defaultValue, written) constexpr TextSetting name{key, defaultValue, written};
#define SETTING_DECLARATIONS(LIST) \
    LIST(SETTING_DECLARE_INTEGER, SETTING_DECLARE_BOOLEAN, SETTING_DECLARE_COLOUR, SETTING_DECLARE_TEXT)
