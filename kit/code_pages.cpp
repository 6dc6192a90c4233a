// code_pages.cpp — conversions through MultiByteToWideChar and WideCharToMultiByte, every length
// checked before the system is asked.
#include "kit/code_pages.h"

#include <windows.h>

#include <climits>
#include <memory>

namespace {

bool fitsInt(size_t count) {
    return count <= static_cast<size_t>(INT_MAX);
}

// More room than the system can be told of is room it never needs.
int roomOf(size_t room) {
    return fitsInt(room) ? static_cast<int>(room) : INT_MAX;
}

CodePageResult failure() {
    return GetLastError() == ERROR_INSUFFICIENT_BUFFER ? CODE_PAGE_NO_ROOM : CODE_PAGE_REFUSED;
}

} // namespace

CodePageResult wideLength(uint32_t codePage, const char* text, size_t length, size_t& units) {
    units = 0;
    if (length == 0)
        return CODE_PAGE_CONVERTED;
    if (!fitsInt(length))
        return CODE_PAGE_NO_ROOM;
    const int needed = MultiByteToWideChar(codePage, 0, text, static_cast<int>(length), nullptr, 0);
    if (needed <= 0)
        return CODE_PAGE_REFUSED;
    units = static_cast<size_t>(needed);
    return CODE_PAGE_CONVERTED;
}

CodePageResult wideFromCodePage(uint32_t codePage, const char* text, size_t length, wchar_t* wide, size_t room,
                                size_t& units) {
    units = 0;
    if (length == 0)
        return CODE_PAGE_CONVERTED;
    // A room of 0 would ask the system for the length instead.
    if (!fitsInt(length) || room == 0)
        return CODE_PAGE_NO_ROOM;
    const int written = MultiByteToWideChar(codePage, 0, text, static_cast<int>(length), wide, roomOf(room));
    if (written <= 0)
        return failure();
    units = static_cast<size_t>(written);
    return CODE_PAGE_CONVERTED;
}

CodePageResult codePageFromWide(uint32_t codePage, const wchar_t* wide, size_t units, char* text, size_t room,
                                size_t& length, bool* lacked) {
    length = 0;
    if (lacked)
        *lacked = false;
    if (units == 0)
        return CODE_PAGE_CONVERTED;
    if (!fitsInt(units) || room == 0)
        return CODE_PAGE_NO_ROOM;
    // The system refuses to say it for UTF-8.
    BOOL usedDefault = 0;
    BOOL* asked = lacked && codePage != CP_UTF8 ? &usedDefault : nullptr;
    const int written =
        WideCharToMultiByte(codePage, 0, wide, static_cast<int>(units), text, roomOf(room), nullptr, asked);
    if (written <= 0)
        return failure();
    length = static_cast<size_t>(written);
    if (lacked)
        *lacked = usedDefault != 0;
    return CODE_PAGE_CONVERTED;
}

CodePageResult codePageFromWide(uint32_t codePage, const wchar_t* wide, size_t units, std::string& text,
                                bool* lacked) {
    text.clear();
    if (lacked)
        *lacked = false;
    if (units == 0)
        return CODE_PAGE_CONVERTED;
    if (!fitsInt(units))
        return CODE_PAGE_NO_ROOM;
    const int needed = WideCharToMultiByte(codePage, 0, wide, static_cast<int>(units), nullptr, 0, nullptr, nullptr);
    if (needed <= 0)
        return CODE_PAGE_REFUSED;
    text.resize(static_cast<size_t>(needed));
    size_t length = 0;
    const CodePageResult result = codePageFromWide(codePage, wide, units, &text[0], text.size(), length, lacked);
    text.resize(length);
    return result;
}

CodePageResult convertCodePage(uint32_t from, uint32_t to, const char* text, size_t length, std::string& converted) {
    converted.clear();
    size_t units = 0;
    CodePageResult result = wideLength(from, text, length, units);
    if (result != CODE_PAGE_CONVERTED || units == 0)
        return result;
    std::unique_ptr<wchar_t[]> wide(new wchar_t[units]);
    size_t written = 0;
    result = wideFromCodePage(from, text, length, wide.get(), units, written);
    return result != CODE_PAGE_CONVERTED ? result : codePageFromWide(to, wide.get(), written, converted);
}
