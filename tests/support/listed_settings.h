// listed_settings.h — a settings list as the tests compare with it: each key with the host
// functions that read and write its kind, its default as the settings file writes it, and
// whether the plugin writes it back.
#pragma once

#include "frame/settings_key.h"

#include <string>
#include <vector>

struct ListedSetting {
    std::string key; // a feed's keys with their %d
    const char* readFunction;
    const char* writeFunction;
    std::string defaultText;
    bool written;
};

#define LISTED_INTEGER(name, key, defaultValue, minimum, maximum, written) \
    {key, "ReadInt", "WriteInt", std::to_string(defaultValue), written},
#define LISTED_BOOLEAN(name, key, defaultValue, written) \
    {key, "ReadBool", "WriteBool", (defaultValue) ? "true" : "false", written},
#define LISTED_COLOUR(name, key, defaultValue, written) {key, "ReadColor", "", defaultValue, written},
#define LISTED_TEXT(name, key, defaultValue, written) {key, "ReadString", "WriteString", defaultValue, written},
#define LISTED_SETTINGS(LIST) LIST(LISTED_INTEGER, LISTED_BOOLEAN, LISTED_COLOUR, LISTED_TEXT)

// "feed[%d].url" with 2: "feed[2].url"; other keys as they are.
inline std::string keyAtPosition(const std::string& key, const std::string& position) {
    const size_t at = key.find("%d");
    return at == std::string::npos ? key : key.substr(0, at) + position + key.substr(at + 2);
}
