// Code-page conversions: the fast UTF-8 to ANSI reading against the system's own two calls, the
// bounded forms' room and refusals, and the default-character report. The test machines' ANSI
// code page is 1252.
#include "kit/code_pages.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

namespace {

// The system's conversion as two calls to each routine, measuring first: the oracle for ansiFromUtf8.
std::string systemUtf8ToAnsi(const std::string& utf8) {
    const int length = static_cast<int>(utf8.size());
    const int wideLength = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    std::wstring wide(static_cast<size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, &wide[0], wideLength);
    const int ansiLength = WideCharToMultiByte(CP_ACP, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<size_t>(ansiLength), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), wideLength, &ansi[0], ansiLength, nullptr, nullptr);
    return ansi;
}

std::string encodeUtf8(unsigned code) {
    std::string out;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

std::string ansiOf(const std::string& utf8, size_t length) {
    std::string ansi = "left over";
    EXPECT_EQ(ansiFromUtf8(utf8.data(), length, ansi), CODE_PAGE_CONVERTED);
    return ansi;
}

// Every character of the Basic Multilingual Plane, characters beyond it, encoded surrogates,
// overlong forms, cut and stray sequences, and random bytes: each converts as the system does.
TEST(AnsiFromUtf8, GivesTheSystemsConversionOfAnyBytes) {
    ASSERT_EQ(GetACP(), 1252u);
    std::vector<std::string> texts;
    for (unsigned code = 1; code < 0x10000; ++code)
        texts.push_back("a" + encodeUtf8(code) + "z");
    for (unsigned code : {0x10000u, 0x1F600u, 0x10FFFFu})
        texts.push_back("a" + encodeUtf8(code) + "z");
    for (const char* bytes : {"\xED\xA0\x80", "\xED\xBF\xBF", "\xC0\xAF", "\xC1\xBF", "\xE0\x80\xAF",
                              "\xE0\x9F\xBF", "\xF0\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80",
                              "\xFE", "\xFF", "\x80", "\xBF", "\xC3", "\xE2\x82", "\xF0\x9F\x98", "\xC3\xC3\xA9",
                              "\xE2\x82\xE2\x82\xAC", "\xC3 \xA9"}) {
        texts.push_back(bytes);
        texts.push_back(std::string("caf") + bytes + "\xC3\xA9");
    }
    std::mt19937 random(20261221);
    std::uniform_int_distribution<int> byte(1, 255);
    for (int i = 0; i < 2000; ++i) {
        std::string text(static_cast<size_t>(1 + i % 40), ' ');
        for (char& c : text)
            c = static_cast<char>(byte(random));
        texts.push_back(text);
    }
    for (const std::string& text : texts)
        ASSERT_EQ(ansiOf(text, text.size()), systemUtf8ToAnsi(text)) << ::testing::PrintToString(text);
}

// The table and the system both end the text at its first zero byte or at the length given,
// whichever comes first; a length that cuts a sequence leaves the cut bytes ill-formed.
TEST(AnsiFromUtf8, EndsAtTheFirstZeroOrAtTheLength) {
    const struct {
        std::string utf8;
        size_t length;
        size_t read; // the bytes converted
    } cases[] = {
        {std::string("caf\xC3\xA9\0tail", 10), 10, 5},
        {std::string("\xF0\x9F\x98\x80 \0tail", 10), 10, 5}, // beyond U+FFFF: the system converts
        {std::string("\xC3\xA9 \xC3\xA9", 5), 4, 4},         // the second character cut
        {"plain ASCII text", 5, 5},
        {"", 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ansiOf(c.utf8, c.length), systemUtf8ToAnsi(c.utf8.substr(0, c.read)))
            << ::testing::PrintToString(c.utf8);
    EXPECT_EQ(ansiOf("\xC3\xA9 \xC3", 4), "\xE9 ?");
}

TEST(CodePageConversion, ConvertsBetweenTheCodePagesThroughUtf16) {
    const struct {
        uint32_t from, to;
        std::string text, converted;
    } cases[] = {
        {1252, CP_UTF8, "caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC"},
        {28591, CP_UTF8, "\x80\xE9", "\xC2\x80\xC3\xA9"}, // ISO-8859-1: 0x80 is the C1 control
        {CP_ACP, CP_UTF8, "\x93quoted\x94", "\xE2\x80\x9Cquoted\xE2\x80\x9D"},
        {CP_UTF8, CP_ACP, "caf\xC3\xA9 \xE4\xB8\xAD", "caf\xE9 ?"},
        {CP_UTF8, CP_UTF8, "\xC3", "\xEF\xBF\xBD"}, // ill-formed: U+FFFD
        {CP_UTF8, 1252, "", ""},
    };
    for (const auto& c : cases) {
        std::string converted = "left over";
        EXPECT_EQ(convertCodePage(c.from, c.to, c.text.data(), c.text.size(), converted), CODE_PAGE_CONVERTED);
        EXPECT_EQ(converted, c.converted) << c.from << " to " << c.to << ": " << ::testing::PrintToString(c.text);
    }
    std::string converted = "left over";
    EXPECT_EQ(convertCodePage(12345, CP_UTF8, "text", 4, converted), CODE_PAGE_REFUSED);
    EXPECT_EQ(converted, "");
    std::wstring wide = L"left over";
    EXPECT_EQ(wideFromCodePage(12345, "text", 4, wide), CODE_PAGE_REFUSED);
    EXPECT_EQ(wide, L"");
    EXPECT_EQ(wideFromCodePage(CP_UTF8, "caf\xC3\xA9", 5, wide), CODE_PAGE_CONVERTED);
    EXPECT_EQ(wide, L"caf\u00E9");
}

// A result that does not fit its room is refused whole, never cut, and the count stays 0; so is
// a text longer than the system can be told of, which is not read at all.
TEST(CodePageConversion, BoundedFormsKeepToTheirRoom) {
    wchar_t wide[4] = {L'x', L'x', L'x', L'x'};
    size_t units = 99;
    EXPECT_EQ(wideFromCodePage(CP_UTF8, "ab\xC3\xA9", 4, wide, 3, units), CODE_PAGE_CONVERTED);
    EXPECT_EQ(units, 3u);
    EXPECT_EQ(std::wstring(wide, 4), L"ab\u00E9x"); // nothing terminated beyond the units
    EXPECT_EQ(wideFromCodePage(CP_UTF8, "abcd", 4, wide, 3, units), CODE_PAGE_NO_ROOM);
    EXPECT_EQ(units, 0u);
    EXPECT_EQ(wideFromCodePage(CP_UTF8, "a", 1, wide, 0, units), CODE_PAGE_NO_ROOM);
    EXPECT_EQ(wideFromCodePage(CP_UTF8, "", 0, wide, 0, units), CODE_PAGE_CONVERTED);
    EXPECT_EQ(units, 0u);
    EXPECT_EQ(wideFromCodePage(CP_UTF8, "a", static_cast<size_t>(INT_MAX) + 1, wide, 4, units), CODE_PAGE_NO_ROOM);
    EXPECT_EQ(wideFromCodePage(12345, "a", 1, wide, 4, units), CODE_PAGE_REFUSED);

    const wchar_t euro[] = L"\u20AC";
    char bytes[3] = {'x', 'x', 'x'};
    size_t length = 99;
    EXPECT_EQ(codePageFromWide(CP_UTF8, euro, 1, bytes, 2, length), CODE_PAGE_NO_ROOM); // needs 3
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(codePageFromWide(CP_UTF8, euro, 1, bytes, 3, length), CODE_PAGE_CONVERTED);
    EXPECT_EQ(std::string(bytes, length), "\xE2\x82\xAC");
    EXPECT_EQ(codePageFromWide(CP_ACP, euro, static_cast<size_t>(INT_MAX) + 1, bytes, 3, length), CODE_PAGE_NO_ROOM);
}

// Whether the code page lacked a character, asked of UTF-8 too, for which Windows refuses the
// question (Wine answers it).
TEST(CodePageConversion, TellsWhetherTheCodePageLackedACharacter) {
    const struct {
        uint32_t codePage;
        std::wstring wide;
        std::string bytes;
        bool lacked;
    } cases[] = {
        {CP_ACP, L"caf\u00E9", "caf\xE9", false},
        {CP_ACP, L"\u4E2D!", "?!", true},
        {CP_UTF8, L"\u4E2D", "\xE4\xB8\xAD", false},
        {CP_ACP, L"", "", false},
    };
    for (const auto& c : cases) {
        bool lacked = !c.lacked;
        std::string text;
        EXPECT_EQ(codePageFromWide(c.codePage, c.wide.data(), c.wide.size(), text, &lacked), CODE_PAGE_CONVERTED);
        EXPECT_EQ(text, c.bytes);
        EXPECT_EQ(lacked, c.lacked) << ::testing::PrintToString(c.bytes);
        char bytes[8];
        size_t length = 0;
        lacked = !c.lacked;
        EXPECT_EQ(codePageFromWide(c.codePage, c.wide.data(), c.wide.size(), bytes, sizeof bytes, length, &lacked),
                  CODE_PAGE_CONVERTED);
        EXPECT_EQ(std::string(bytes, length), c.bytes);
        EXPECT_EQ(lacked, c.lacked) << ::testing::PrintToString(c.bytes);
    }
}

} // namespace
