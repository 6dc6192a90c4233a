// rc_settings.h — settings files in the shell's style: one "key: value" per line, keys
// matched without regard to case, writes that touch only the line of their key.
#pragma once

#include <string>

namespace devhost {

// The value stored under key (the key as the plugin passes it, e.g. "Skimlet.x:", matched up to
// the colon without regard to case), with the blanks around it removed; false when the file or
// the key is missing, or the key lacks its trailing colon.
bool readRcValue(const char* path, const char* key, std::string& value);

// Replaces the first line of key in place, or appends the key when the file lacks it; every
// other byte of the file stays as it was. False when the file cannot be written or the key
// lacks its trailing colon.
bool writeRcValue(const char* path, const char* key, const char* value);

bool parseRcInt(const std::string& text, int& value);
bool parseRcBool(const std::string& text, bool& value);
bool parseRcColor(const std::string& text, unsigned long& colorRef); // "#rrggbb"

} // namespace devhost
