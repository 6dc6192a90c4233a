// settings_access.h — the frame's and the content's way into the settings file: each helper
// stores its key as "<name>.<key>:" in the file at settingsPath, through the host's functions.
#pragma once

#include <windows.h>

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
