// code_pages.h — the tree's one conversion between UTF-8, UTF-16 and the byte code pages (the
// ANSI one among them), through the system's own: ill-formed bytes become U+FFFD and a character
// a code page lacks becomes its default character (best fits included), as Windows gives them.
// Every length is checked against the int the system takes and against the room given; the
// forms that fill a std::string or std::wstring throw std::bad_alloc when memory runs out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum CodePageResult : int32_t {
    CODE_PAGE_CONVERTED = 0,
    CODE_PAGE_REFUSED = -1, // the system cannot convert it: a code page it lacks, or bytes it cannot read in it
    CODE_PAGE_NO_ROOM = -2, // the result does not fit the room given, or the input is longer than the system takes
};

// How many UTF-16 units `length` bytes in `codePage` give; an empty text gives none.
CodePageResult wideLength(uint32_t codePage, const char* text, size_t length, size_t& units);

// The UTF-16 of `length` bytes in `codePage` into `room` units at `wide`, `units` of them
// written; nothing is terminated.
CodePageResult wideFromCodePage(uint32_t codePage, const char* text, size_t length, wchar_t* wide, size_t room,
                                size_t& units);

// The same into a std::wstring (or a container like it), left empty on failure. Here in the
// header, so that only a program that asks for std::wstring links the library's copy of it (the
// plugin does not: it would grow by a tenth).
template <class Units>
CodePageResult wideFromCodePage(uint32_t codePage, const char* text, size_t length, Units& wide) {
    wide.clear();
    size_t units = 0;
    CodePageResult result = wideLength(codePage, text, length, units);
    if (result != CODE_PAGE_CONVERTED || units == 0)
        return result;
    wide.resize(units);
    result = wideFromCodePage(codePage, text, length, &wide[0], wide.size(), units);
    wide.resize(result == CODE_PAGE_CONVERTED ? units : 0);
    return result;
}

// `units` UTF-16 units as bytes in `codePage`, left empty on failure. `lacked`, when given, tells
// whether a unit became the default character (never so for UTF-8, which has every character).
CodePageResult codePageFromWide(uint32_t codePage, const wchar_t* wide, size_t units, std::string& text,
                                bool* lacked = nullptr);
// Into `room` bytes at `text`, `length` of them written; nothing is terminated.
CodePageResult codePageFromWide(uint32_t codePage, const wchar_t* wide, size_t units, char* text, size_t room,
                                size_t& length, bool* lacked = nullptr);

// `length` bytes in `from` as bytes in `to`, through UTF-16; empty on failure.
CodePageResult convertCodePage(uint32_t from, uint32_t to, const char* text, size_t length, std::string& converted);

// UTF-8 up to its first zero byte or `length` bytes as the ANSI code page, exactly as
// convertCodePage gives it. Where the ANSI code page has one byte a character, a table of the
// system's own answers converts well-formed text of the Basic Multilingual Plane without asking
// the system: feed documents bring megabytes of it.
CodePageResult ansiFromUtf8(const char* text, size_t length, std::string& ansi);
