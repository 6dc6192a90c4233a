// settings_access.cpp — composes the full settings keys and hands them to the host's readers
// and writers together with settingsPath.
#include "settings_access.h"

#include <cstdio>

#include "frame_state.h"
#include "host_functions.h"
#include "identity.h"

bool composeSettingsKey(char (&fullKey)[SETTINGS_KEY_SIZE], const char* key) {
    int n = snprintf(fullKey, sizeof fullKey, "%s.%s:", identityNames().name, key);
    return n >= 0 && n < static_cast<int>(sizeof fullKey);
}

// An overlong key is never cut: a cut key could name another setting.
int readSettingInt(const char* key, int defaultValue) {
    char fullKey[SETTINGS_KEY_SIZE];
    if (!composeSettingsKey(fullKey, key))
        return defaultValue;
    return host().ReadInt(frameState()->settingsPath, fullKey, defaultValue);
}

bool readSettingBool(const char* key, bool defaultValue) {
    char fullKey[SETTINGS_KEY_SIZE];
    if (!composeSettingsKey(fullKey, key))
        return defaultValue;
    return host().ReadBool(frameState()->settingsPath, fullKey, defaultValue);
}

COLORREF readSettingColor(const char* key, const char* defaultColor) {
    char fullKey[SETTINGS_KEY_SIZE];
    // The empty key is in no file: the host turns the default text into the colour.
    if (!composeSettingsKey(fullKey, key))
        return host().ReadColor(frameState()->settingsPath, "", defaultColor);
    return host().ReadColor(frameState()->settingsPath, fullKey, defaultColor);
}

const char* readSettingString(const char* key, const char* defaultText) {
    char fullKey[SETTINGS_KEY_SIZE];
    if (!composeSettingsKey(fullKey, key))
        return defaultText;
    return host().ReadString(frameState()->settingsPath, fullKey, defaultText);
}

void writeSettingInt(const char* key, int value) {
    char fullKey[SETTINGS_KEY_SIZE];
    if (composeSettingsKey(fullKey, key))
        host().WriteInt(frameState()->settingsPath, fullKey, value);
}

void writeSettingBool(const char* key, bool value) {
    char fullKey[SETTINGS_KEY_SIZE];
    if (composeSettingsKey(fullKey, key))
        host().WriteBool(frameState()->settingsPath, fullKey, value);
}

void writeSettingString(const char* key, const char* value) {
    char fullKey[SETTINGS_KEY_SIZE];
    if (composeSettingsKey(fullKey, key))
        host().WriteString(frameState()->settingsPath, fullKey, value);
}
