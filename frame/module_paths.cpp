// module_paths.cpp — splits the plugin library's path into its directory and its settings file.
#include "module_paths.h"

#include <cstring>

#include "kit/bounded_format.h"

bool deriveModulePaths(const char* modulePath, char* directory, char* settingsPath, size_t size) {
    size_t length = strlen(modulePath);
    if (length >= size)
        return false;
    const char* lastSlash = strrchr(modulePath, '\\');
    size_t directoryLength = lastSlash ? static_cast<size_t>(lastSlash - modulePath) + 1 : 0;
    memcpy(directory, modulePath, directoryLength);
    directory[directoryLength] = '\0';

    // Only a dot in the file name counts: one in a directory name would cut the path there.
    const char* lastDot = strrchr(modulePath + directoryLength, '.');
    int stemLength = static_cast<int>(lastDot ? lastDot - modulePath : length);
    return formatInto(settingsPath, size, "%.*s.rc", stemLength, modulePath) >= 0;
}
