// settings_access.cpp — composes the full settings keys and hands them to the host's readers
// and writers together with settingsPath.
#include "settings_access.h"

#include <cstring>

#include "kit/bounded_format.h"
#include "kit/hex_digit.h"

#include "frame_state.h"
#include "host_functions.h"
#include "identity.h"

namespace {
// The colour of a "#rrggbb" text, the form of the defaults; black for any other text.
COLORREF colorFromText(const char* text) {
    // The length is settled before a digit is read, so the loop below can take text[1] to text[6]
    // without passing the end of the text.
    if (!text || text[0] != '#' || std::strlen(text) != 7)
        return RGB(0, 0, 0);
    int channel[3];
    for (int i = 0; i < 3; ++i) {
        // Channel i has its digits at 1 + 2i and 2 + 2i: green, i = 1, is read from text[3] and
        // text[4].
        const int high = hexDigitValue(text[1 + 2 * i]);
        const int low = hexDigitValue(text[2 + 2 * i]);
        if (high < 0 || low < 0)
            return RGB(0, 0, 0);
        // Two hex digits give 0 to 255: "ff" is 15 * 16 + 15 = 255.
        channel[i] = high * 16 + low;
    }
    return RGB(channel[0], channel[1], channel[2]);
}
}

// The buffer comes in as a reference to an array, so sizeof below yields its full 1000 bytes; a
// plain pointer parameter would yield the size of a pointer.
bool composeSettingsKey(char (&fullKey)[SETTINGS_KEY_SIZE], const char* key) {
    return formatInto(fullKey, sizeof fullKey, "%s.%s:", identityNames().name, key) >= 0;
}

// An overlong key is never cut: a cut key could name another setting.
int readSettingInt(const char* key, int defaultValue) {
    char fullKey[SETTINGS_KEY_SIZE];
    if (!composeSettingsKey(fullKey, key))
        return defaultValue;
    // The host's number is passed on unchecked; the overload that takes an IntegerSetting holds it
    // to the record's range.
    return host().ReadInt(frameView().settingsPath, fullKey, defaultValue);
}

bool readSettingBool(const char* key, bool defaultValue) {
    char fullKey[SETTINGS_KEY_SIZE];
    if (!composeSettingsKey(fullKey, key))
        return defaultValue;
    return host().ReadBool(frameView().settingsPath, fullKey, defaultValue);
}

COLORREF readSettingColor(const char* key, const char* defaultColor) {
    char fullKey[SETTINGS_KEY_SIZE];
    // The host takes the default as text but the caller expects a COLORREF, so the path without
    // the host has to convert it here.
    if (!composeSettingsKey(fullKey, key))
        return colorFromText(defaultColor);
    return host().ReadColor(frameView().settingsPath, fullKey, defaultColor);
}

const char* readSettingString(const char* key, const char* defaultText) {
    char fullKey[SETTINGS_KEY_SIZE];
    // On this path the caller gets its own pointer back, not text of the host's, so the result
    // lasts as long as defaultText does.
    if (!composeSettingsKey(fullKey, key))
        return defaultText;
    return host().ReadString(frameView().settingsPath, fullKey, defaultText);
}

void writeSettingInt(const char* key, int value) {
    char fullKey[SETTINGS_KEY_SIZE];
    // The writers return nothing, so a key that does not fit leaves the file as it was without
    // telling the caller.
    if (composeSettingsKey(fullKey, key))
        host().WriteInt(frameView().settingsPath, fullKey, value);
}

void writeSettingBool(const char* key, bool value) {
    char fullKey[SETTINGS_KEY_SIZE];
    if (composeSettingsKey(fullKey, key))
        host().WriteBool(frameView().settingsPath, fullKey, value);
}

void writeSettingString(const char* key, const char* value) {
    char fullKey[SETTINGS_KEY_SIZE];
    if (composeSettingsKey(fullKey, key))
        host().WriteString(frameView().settingsPath, fullKey, value);
}
