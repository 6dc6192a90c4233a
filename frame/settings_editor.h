// settings_editor.h — opens the settings file in the editor the host has configured.
#pragma once

// Starts the host's editor on the file; nothing watches it afterwards.
void editSettings(const char* settingsPath);
