// rc_settings.cpp — reading and rewriting rc files line by line.
#include "host/shell/rc_settings.h"

#include "kit/ascii_case.h"

#include <windows.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace devhost {
namespace {

// Looks up and rewrites single settings in line-based text files, and turns stored text into
// integers, booleans and colours. The reader and the writer both load the whole file, walk it line
// by line and let lineHasKey decide which line belongs to the key, so they agree on what matches.
// Nothing is kept between calls; each one works on the file as it is on disk. The parsers leave
// their output untouched when they return false.
bool readWholeFile(const char* path, std::string& content) {
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        content.append(chunk, n);
    std::fclose(file);
    return true;
}

// The key without its trailing colon; a key that lacks the colon names no line (empty name).
std::string keyName(const char* key) {
    // A null key becomes the empty name, which lineHasKey never matches and writeRcValue refuses.
    std::string name = key ? key : "";
    if (name.empty() || name.back() != ':')
        return std::string();
    name.pop_back();
    return name;
}

// The carriage return counts as blank because readRcValue cuts lines at the newline only; trimmed
// then takes it off the value.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Whether line holds the key; on a match, valueStart is the offset of the text after the colon.
bool lineHasKey(const std::string& line, const std::string& name, size_t& valueStart) {
    size_t start = 0;
    while (start < line.size() && isBlank(line[start]))
        ++start;
    if (start == line.size() || line[start] == '#' || line[start] == '!')
        return false;
    size_t colon = line.find(':', start);
    if (colon == std::string::npos)
        return false;
    size_t end = colon;
    while (end > start && isBlank(line[end - 1]))
        --end;
    if (name.empty() || !equalsIgnoringAsciiCase(line.data() + start, end - start, name.c_str()))
        return false;
    valueStart = colon + 1;
    return true;
}

std::string trimmed(const std::string& text) {
    size_t start = 0, end = text.size();
    while (start < end && isBlank(text[start]))
        ++start;
    while (end > start && isBlank(text[end - 1]))
        --end;
    return text.substr(start, end - start);
}

} // namespace

bool readRcValue(const char* path, const char* key, std::string& value) {
    std::string content;
    if (!path || !readWholeFile(path, content))
        return false;
    std::string name = keyName(key);
    size_t lineStart = 0;
    while (lineStart < content.size()) {
        size_t lineEnd = content.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = content.size();
        std::string line = content.substr(lineStart, lineEnd - lineStart);
        size_t valueStart;
        if (lineHasKey(line, name, valueStart)) {
            value = trimmed(line.substr(valueStart));
            return true;
        }
        // After a last line without a newline this passes the end of content, which ends the loop.
        lineStart = lineEnd + 1;
    }
    return false;
}

bool writeRcValue(const char* path, const char* key, const char* value) {
    std::string name = keyName(key);
    if (!path || name.empty())
        return false;
    std::string content;
    // Only a missing file starts empty: one that another program holds at this moment (while
    // it replaces the file, say) would otherwise be rewritten with this one line.
    if (!readWholeFile(path, content) && errno != ENOENT)
        return false;
    bool crlf = content.find("\r\n") != std::string::npos;
    std::string newLine = name + ": " + (value ? value : "");

    bool replaced = false;
    size_t lineStart = 0;
    while (lineStart < content.size()) {
        size_t lineEnd = content.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = content.size();
        size_t bodyEnd = lineEnd;
        if (bodyEnd > lineStart && content[bodyEnd - 1] == '\r')
            --bodyEnd;
        size_t valueStart;
        if (lineHasKey(content.substr(lineStart, bodyEnd - lineStart), name, valueStart)) {
            content.replace(lineStart, bodyEnd - lineStart, newLine);
            replaced = true;
            break;
        }
        lineStart = lineEnd + 1;
    }
    if (!replaced) {
        if (!content.empty() && content.back() != '\n')
            content += crlf ? "\r\n" : "\n";
        content += newLine;
        content += crlf ? "\r\n" : "\n";
    }

    FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    return std::fclose(file) == 0 && written;
}

bool parseRcInt(const std::string& text, int& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    long parsed = std::strtol(text.c_str(), &end, 10);
    // errno reports overflow of long, the limits cover a long wider than int, and the end check
    // refuses trailing text such as "12px".
    if (errno != 0 || *end != '\0' || parsed < INT_MIN || parsed > INT_MAX)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

bool parseRcBool(const std::string& text, bool& value) {
    if (equalsIgnoringAsciiCase(text.c_str(), "true")) {
        value = true;
        return true;
    }
    if (equalsIgnoringAsciiCase(text.c_str(), "false")) {
        value = false;
        return true;
    }
    return false;
}

bool parseRcColor(const std::string& text, unsigned long& colorRef) {
    if (text.size() != 7 || text[0] != '#')
        return false;
    // strtoul alone would accept a sign or blanks and stop quietly at the first bad digit, so
    // every digit is checked beforehand.
    for (size_t i = 1; i < 7; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    unsigned long rgb = std::strtoul(text.c_str() + 1, nullptr, 16);
    // RGB puts red in the lowest byte: "#ff8000" gives 255, 128, 0 and is stored as 0x0080FF.
    colorRef = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    return true;
}

} // namespace devhost
