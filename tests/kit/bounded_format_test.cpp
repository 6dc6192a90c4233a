// Bounded formatting answers as the callers check it: the length when the text fits, else -1 and
// an empty or a cut text, terminated whatever the C library's formatter left behind.
#include "kit/bounded_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(FormatInto, FitsOrLeavesTheBufferEmptyOrCut) {
    struct Case {
        const char* text;
        int expected; // into a buffer of 8 bytes
    };
    const Case cases[] = {
        {"", 0},
        {"short", 5},
        {"seven..", 7},    // the longest that fits with its terminator
        {"eight...", -1},  // fills the buffer exactly: msvcrt leaves no terminator
        {"nine.....", -1}, // msvcrt answers -1
        {"far too long for the buffer", -1},
    };
    for (const bool cut : {false, true}) {
        for (const Case& c : cases) {
            char buffer[8 + 1];
            std::memset(buffer, 'x', sizeof buffer);
            buffer[8] = '\0'; // a guard byte past the buffer the call is given
            const int n = cut ? formatCut(buffer, 8, "%s", c.text) : formatInto(buffer, 8, "%s", c.text);
            EXPECT_EQ(n, c.expected) << c.text;
            const std::string shown = c.expected >= 0 ? c.text : cut ? std::string(c.text, 7) : "";
            EXPECT_EQ(buffer, shown) << c.text;
            EXPECT_EQ(buffer[8], '\0') << c.text;
        }
    }
}

TEST(FormatInto, ConvertsWhatThePluginComposes) {
    char buffer[64];
    EXPECT_EQ(formatInto(buffer, sizeof buffer, "%s_IDFeed%d", "Skimlet", -12), 17);
    EXPECT_STREQ(buffer, "Skimlet_IDFeed-12");
    EXPECT_EQ(formatInto(buffer, sizeof buffer, "%.*s.rc", 3, "abcdef"), 6);
    EXPECT_STREQ(buffer, "abc.rc");
    EXPECT_EQ(formatInto(buffer, sizeof buffer, "%lu", 4294967295UL), 10);
    EXPECT_STREQ(buffer, "4294967295");
}

TEST(FormatInto, NoBufferIsNoText) {
    char untouched = 'x';
    EXPECT_EQ(formatInto(&untouched, 0, "%s", "text"), -1);
    EXPECT_EQ(formatCut(&untouched, 0, "%s", "text"), -1);
    EXPECT_EQ(untouched, 'x');
}

TEST(FormatBounded, ATextThatDoesNotFitIsEmpty) {
    char buffer[6];
    EXPECT_STREQ(formatBounded(buffer, "%s%d", "ab", 123), "ab123");
    EXPECT_STREQ(formatBounded(buffer, "%s%d", "ab", 1234), "");
}

} // namespace
