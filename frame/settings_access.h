// settings_access.h — the frame's and the content's way into the settings file: each helper
// stores its key as "<name>.<key>:" in the file at settingsPath, through the host's functions.
#pragma once

#include <windows.h>

#include "frame/settings_key.h"

enum { SETTINGS_KEY_SIZE = 1000 };

// Composes "<name>.<key>:" into key; false when it does not fit (the call is then skipped).
bool composeSettingsKey(char (&fullKey)[SETTINGS_KEY_SIZE], const char* key);

// An overlong key reaches no host function: each reader answers its default.
int readSettingInt(const char* key, int defaultValue);
bool readSettingBool(const char* key, bool defaultValue);
COLORREF readSettingColor(const char* key, const char* defaultColor);
// The text belongs to the host; two results stay valid together.
const char* readSettingString(const char* key, const char* defaultText);

void writeSettingInt(const char* key, int value);
void writeSettingBool(const char* key, bool value);
void writeSettingString(const char* key, const char* value);

// The same by a key's record, its default from the record; an integer held to the record's range.
// Always inlined, so that a call passes the record's constants and no record is kept in the DLL.
#define SETTING_BY_RECORD inline __attribute__((always_inline))
SETTING_BY_RECORD int readSettingInt(const IntegerSetting& setting) {
    return boundedSetting(setting, readSettingInt(setting.key, setting.defaultValue));
}
SETTING_BY_RECORD bool readSettingBool(const BooleanSetting& setting) {
    return readSettingBool(setting.key, setting.defaultValue);
}
SETTING_BY_RECORD COLORREF readSettingColor(const ColourSetting& setting) {
    return readSettingColor(setting.key, setting.defaultValue);
}
SETTING_BY_RECORD const char* readSettingString(const TextSetting& setting) {
    return readSettingString(setting.key, setting.defaultValue);
}
SETTING_BY_RECORD void writeSettingInt(const IntegerSetting& setting, int value) {
    writeSettingInt(setting.key, value);
}
SETTING_BY_RECORD void writeSettingBool(const BooleanSetting& setting, bool value) {
    writeSettingBool(setting.key, value);
}
SETTING_BY_RECORD void writeSettingString(const TextSetting& setting, const char* value) {
    writeSettingString(setting.key, value);
}
