// settings_text.cpp — the line index of a settings file and in-place value changes.
#include "tools/settings_text.h"

#include "kit/ascii_case.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The key a line holds, in lower case, and where the text after its colon begins; false for
// comments, blank lines and lines without a colon or without a key before it.
bool keyOfLine(const std::string& line, std::string& key, size_t& afterColon) {
    size_t start = 0;
    while (start < line.size() && isBlank(line[start]))
        ++start;
    if (start == line.size() || line[start] == '#' || line[start] == '!')
        return false;
    const size_t colon = line.find(':', start);
    if (colon == std::string::npos)
        return false;
    size_t end = colon;
    while (end > start && isBlank(line[end - 1]))
        --end;
    if (end == start)
        return false;
    key = lowerAscii(line.substr(start, end - start));
    afterColon = colon + 1;
    return true;
}

// Where the value of a key's line begins and ends, the blanks around it left out.
void valueSpan(const std::string& line, size_t afterColon, size_t& begin, size_t& end) {
    begin = afterColon;
    while (begin < line.size() && isBlank(line[begin]))
        ++begin;
    end = line.size();
    while (end > begin && isBlank(line[end - 1]))
        --end;
}

// New lines end like the last line that has an ending; a file without one gets Windows' ending.
std::string newLineEnding(const SettingsText& settings) {
    for (size_t i = settings.lines.size(); i > 0; --i) {
        if (!settings.lines[i - 1].ending.empty())
            return settings.lines[i - 1].ending;
    }
    return "\r\n";
}

} // namespace

SettingsText parseSettingsText(const std::string& bytes) {
    SettingsText settings;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t newline = bytes.find('\n', start);
        SettingsLine line;
        if (newline == std::string::npos) {
            line.text = bytes.substr(start);
            start = bytes.size();
        } else {
            const bool crlf = newline > start && bytes[newline - 1] == '\r';
            line.text = bytes.substr(start, newline - start - (crlf ? 1 : 0));
            line.ending = crlf ? "\r\n" : "\n";
            start = newline + 1;
        }
        std::string key;
        size_t afterColon;
        if (keyOfLine(line.text, key, afterColon))
            settings.firstLineOfKey.emplace(key, settings.lines.size());
        settings.lines.push_back(std::move(line));
    }
    return settings;
}

std::string settingsBytes(const SettingsText& settings) {
    std::string bytes;
    for (const SettingsLine& line : settings.lines) {
        bytes += line.text;
        bytes += line.ending;
    }
    return bytes;
}

bool findSetting(const SettingsText& settings, const std::string& key, std::string& value) {
    const auto found = settings.firstLineOfKey.find(lowerAscii(key));
    if (found == settings.firstLineOfKey.end())
        return false;
    const std::string& line = settings.lines[found->second].text;
    std::string name;
    size_t afterColon = 0, begin, end;
    keyOfLine(line, name, afterColon);
    valueSpan(line, afterColon, begin, end);
    value = line.substr(begin, end - begin);
    return true;
}

void setSetting(SettingsText& settings, const std::string& key, const std::string& value) {
    const std::string name = lowerAscii(key);
    const auto found = settings.firstLineOfKey.find(name);
    if (found == settings.firstLineOfKey.end()) {
        const std::string ending = newLineEnding(settings);
        if (!settings.lines.empty() && settings.lines.back().ending.empty())
            settings.lines.back().ending = ending;
        settings.firstLineOfKey.emplace(name, settings.lines.size());
        settings.lines.push_back({key + ": " + value, ending});
        return;
    }
    std::string& line = settings.lines[found->second].text;
    std::string unused;
    size_t afterColon = 0, begin, end;
    keyOfLine(line, unused, afterColon);
    valueSpan(line, afterColon, begin, end);
    // "key:" with nothing after the colon gets the blank that written lines have.
    line.replace(begin, end - begin, begin == afterColon && begin == line.size() ? " " + value : value);
}
