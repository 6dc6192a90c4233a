// The settings file line by line: values found as the shell finds them, and changes that touch
// nothing but the value of one line.
#include "tools/settings_text.h"

#include "shell_reading.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Covers the path from parseSettingsText through findSetting and setSetting to settingsBytes.
// Lookups are compared with what ShellReading finds in the same bytes, so the expected values are
// not written down here. Changes are compared with the exact bytes expected, because line endings,
// blanks and the spelling of keys have to survive them.
TEST(SettingsText, FindsValuesAsTheShellDoes) {
    const std::string file = "# Skimlet.a: comment\r\n"
                             "  skimlet.A  :  first value  \r\n"
                             "Skimlet.a: second\r\n"
                             "! Skimlet.b: comment too\n"
                             "Skimlet.b:\tend\n"
                             "Skimlet.url: http://a.example/x:y\n"
                             "Skimlet.empty:\n"
                             "Skimlet.nocolon 5\n"
                             "Skimlet.bb: 6\n"
                             "\tSkimlet.lastline: no ending\r";
    const ShellReading shell(file);
    const SettingsText settings = parseSettingsText(file);
    // "Skimlet" and "Skimlet.b" are also the beginnings of other keys in the file, so a lookup
    // that matched by prefix alone would be caught.
    for (const char* key : {"Skimlet.a", "SKIMLET.A", "Skimlet.b", "Skimlet.url", "Skimlet.empty", "Skimlet.nocolon",
                            "Skimlet.bb", "Skimlet.lastline", "Skimlet.missing", "Skimlet"}) {
        std::string value;
        // The marker is the one ShellReading::value returns, so a key missing on both sides
        // compares equal while an empty value stays distinct from a missing one.
        const std::string found = findSetting(settings, key, value) ? value : "<absent>";
        EXPECT_EQ(found, shell.value(key)) << key;
    }
}

TEST(SettingsText, UnchangedTextGivesBackEveryByte) {
    // The second literal needs its length, since it holds a zero byte that would otherwise end it.
    // The text also mixes CRLF and LF, has a lone CR within a line and ends without a line ending.
    const std::string file = std::string("a: 1\r\nb: 2\n\n\r\n lone\rcr: 3\n\xE9t\xE9: \x01\x7F\xFF\n", 35) +
                             std::string("zero\0byte: 4", 12) + "\r\nlast";
    EXPECT_EQ(settingsBytes(parseSettingsText(file)), file);
    EXPECT_EQ(settingsBytes(parseSettingsText("")), "");
}

TEST(SettingsText, ChangesTouchOnlyTheValueOfTheKeysFirstLine) {
    // Only the first line with the key changes, so the later "Skimlet.n: 9" stays. An empty value
    // gets one space after the colon, while existing blanks are kept as they are. An appended line
    // copies the last ending seen, or CRLF in an empty file, and a last line without an ending is
    // given one first, or the new key would run on from it.
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"replaced, CRLF kept", "a: 1\r\nSkimlet.n: 0\r\nSkimlet.n: 9\r\nb: 2\r\n",
         "a: 1\r\nSkimlet.n: 7\r\nSkimlet.n: 9\r\nb: 2\r\n"},
        {"spelling and blanks kept", "  skimlet.N :\t0  \r\n", "  skimlet.N :\t7  \r\n"},
        {"empty value", "Skimlet.n:\nb: 2\n", "Skimlet.n: 7\nb: 2\n"},
        {"blank value", "Skimlet.n:   \n", "Skimlet.n:   7\n"},
        {"last line without ending", "Skimlet.n: 0", "Skimlet.n: 7"},
        {"appended with LF", "a: 1\n", "a: 1\nSkimlet.n: 7\n"},
        {"appended with CRLF", "a: 1\r\n", "a: 1\r\nSkimlet.n: 7\r\n"},
        {"appended after the last ending seen", "a: 1\r\nb: 2\n", "a: 1\r\nb: 2\nSkimlet.n: 7\n"},
        {"a last line gets its ending", "a: 1\r\nb: 2", "a: 1\r\nb: 2\r\nSkimlet.n: 7\r\n"},
        {"empty file", "", "Skimlet.n: 7\r\n"},
        {"a comment is no key", "# Skimlet.n: 0\n", "# Skimlet.n: 0\nSkimlet.n: 7\n"},
    };
    for (const Case& c : cases) {
        SettingsText settings = parseSettingsText(c.before);
        setSetting(settings, "Skimlet.n", "7");
        EXPECT_EQ(settingsBytes(settings), c.after) << c.name;
        std::string value;
        EXPECT_TRUE(findSetting(settings, "Skimlet.n", value) && value == "7") << c.name;
    }
}

TEST(SettingsText, AnAppendedKeyIsFoundAndChangedInPlace) {
    SettingsText settings = parseSettingsText("a: 1\n");
    setSetting(settings, "Skimlet.new", "one");
    // The second call must find the line appended by the first without a new parse, and match it
    // in another case. The first spelling, Skimlet.new, stays; a second line would have left "one"
    // in force.
    setSetting(settings, "skimlet.NEW", "two");
    EXPECT_EQ(settingsBytes(settings), "a: 1\nSkimlet.new: two\n");
}

} // namespace
