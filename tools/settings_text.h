// settings_text.h — a settings file's bytes line by line, read as the shell reads them: one
// "key: value" a line, the key matched up to its colon without regard to letter case, blanks
// around key and value dropped, lines whose first non-blank is '#' or '!' are comments, and the
// first line of a key is the one that counts. A change rewrites only the value of that line (or
// appends one line); every other byte stays as it was, line endings included.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

struct SettingsLine {
    std::string text;   // without its line ending
    std::string ending; // "\r\n", "\n", or "" for a last line without one
};

struct SettingsText {
    std::vector<SettingsLine> lines;
    std::unordered_map<std::string, size_t> firstLineOfKey; // by the key in lower case, without its colon
};

SettingsText parseSettingsText(const std::string& bytes);
std::string settingsBytes(const SettingsText& settings);

// Keys are given without their colon: "Skimlet.feedCount".
bool findSetting(const SettingsText& settings, const std::string& key, std::string& value);

// The value must hold no line break; the caller cleans what it did not make itself.
void setSetting(SettingsText& settings, const std::string& key, const std::string& value);
