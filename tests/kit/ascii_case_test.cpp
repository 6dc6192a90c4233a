// ASCII case: only the 26 letters fold, whatever the locale; the bounded forms read no byte
// beyond their length and compare whole words.
#include "kit/ascii_case.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

TEST(AsciiCase, FoldsTheAsciiLettersOnly) {
    // In code page 1252 0xC9 is É and 0xE9 é: a locale's folding would take them for one letter.
    ASSERT_NE(std::setlocale(LC_ALL, ".1252"), nullptr);
    EXPECT_EQ(lowerAscii(std::string("Content-TYPE @[`{ \xC9")), "content-type @[`{ \xC9");
    EXPECT_FALSE(equalsIgnoringAsciiCase("caf\xC9", "caf\xE9"));
    EXPECT_FALSE(startsWithIgnoringAsciiCase("\xC9t\xC9", "\xE9t"));
    std::setlocale(LC_ALL, "C");

    const struct {
        const char* a;
        const char* b;
        bool equal, aStartsWithB;
    } cases[] = {
        {"Transfer-Encoding", "transfer-encoding", true, true},
        {"UTF-8", "utf-8", true, true},
        {"utf-8", "utf-8 ", false, false},
        {"HTTP://host/", "http://", false, true},
        {"http", "https://", false, false},
        {"", "", true, true},
        {"x", "", false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(equalsIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " | " << c.b;
        EXPECT_EQ(startsWithIgnoringAsciiCase(c.a, c.b), c.aStartsWithB) << c.a << " | " << c.b;
    }
}

// The bytes after the length are none of the text's: here they would make every answer wrong.
TEST(AsciiCase, BoundedFormsStopAtTheLength) {
    const char text[] = "LocationX";
    const size_t length = 8; // "Location"
    EXPECT_TRUE(equalsIgnoringAsciiCase(text, length, "location"));
    EXPECT_FALSE(equalsIgnoringAsciiCase(text, length, "locationx"));
    EXPECT_FALSE(equalsIgnoringAsciiCase(text, length, "locat"));
    EXPECT_TRUE(equalsIgnoringAsciiCase(text, 0, ""));
    EXPECT_TRUE(startsWithIgnoringAsciiCase(text, length, "LOCAT"));
    EXPECT_TRUE(startsWithIgnoringAsciiCase(text, length, "location"));
    EXPECT_FALSE(startsWithIgnoringAsciiCase(text, length, "locationx"));
    EXPECT_FALSE(startsWithIgnoringAsciiCase(text, 0, "l"));
    // A zero inside the length is a byte like any other.
    const char zero[] = {'a', '\0', 'b'};
    EXPECT_FALSE(equalsIgnoringAsciiCase(zero, sizeof zero, "a"));
    EXPECT_FALSE(startsWithIgnoringAsciiCase(zero, sizeof zero, "ab"));
}

} // namespace
