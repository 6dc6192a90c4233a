// module_paths.h — the plugin's directory and settings file, derived from the library's path.
#pragma once

#include <cstddef>

// directory: the path up to and with its last backslash. settingsPath: the path with the text
// behind the file name's last dot replaced by "rc" (a name without a dot gets ".rc" added).
// Both buffers hold size bytes; false when a result does not fit.
bool deriveModulePaths(const char* modulePath, char* directory, char* settingsPath, size_t size);
