// rc settings through the exported host functions: key matching, defaults, in-place writes.
#include "host/shell/contract_record.h"
#include "host/shell/host_exports.h"
#include "kit/owners.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Exercises the host's settings readers and writers on a real temporary file, one per test. A test
// puts exact bytes in the file with write, calls the exported functions on its path, then checks
// their answers or the raw bytes that content returns. Those two helpers bypass the host, so they
// add nothing to its record of requests. The record outlives a test, which is why SetUp clears it
// before each one.
class RcFile : public ::testing::Test {
protected:
    void SetUp() override {
        char directory[MAX_PATH];
        ASSERT_GT(GetTempPathA(MAX_PATH, directory), 0u);
        char name[MAX_PATH];
        // With 0 as its number the function picks an unused name and also creates the empty file.
        // Tests that need a missing file therefore delete it first.
        ASSERT_NE(GetTempFileNameA(directory, "rc", 0, name), 0u);
        path = name;
        devhost::forgetContractRecord();
    }
    void TearDown() override { DeleteFileA(path.c_str()); }

    void write(const std::string& content) {
        // Binary mode keeps "\r\n" and "\n" as the test wrote them. The unnamed stream closes at
        // the end of the statement, so the host finds the file complete and not held open.
        std::ofstream(path, std::ios::binary) << content;
    }
    std::string content() const {
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    std::string path;
};

TEST_F(RcFile, ReadsFindKeysWithoutRegardToCase) {
    // The Name line has blanks before the key and on both sides of the value: those at the ends
    // must go, the one between the words must stay.
    write("# comment\r\nskimlet.X: 250\r\n  SKIMLET.Name:   two words  \r\nSkimlet.on: TRUE\r\n");
    EXPECT_EQ(ReadInt(path.c_str(), "Skimlet.x:", 1), 250);
    EXPECT_STREQ(ReadString(path.c_str(), "Skimlet.name:", "-"), "two words");
    EXPECT_TRUE(ReadBool(path.c_str(), "skimlet.ON:", false));
}

TEST_F(RcFile, KeysMatchWholeUpToTheColon) {
    // Three near misses for "Skimlet.x:": a longer name, a name with a further part, and the key
    // behind a comment sign. The default of 100 matches none of their values, so a wrong match
    // shows.
    write("Skimlet.xy: 5\nSkimlet.x.y: 6\n#Skimlet.x: 7\n");
    EXPECT_EQ(ReadInt(path.c_str(), "Skimlet.x:", 100), 100);
    EXPECT_EQ(ReadInt(path.c_str(), "Skimlet.xy:", 100), 5);
}

TEST_F(RcFile, MissingFileOrKeyOrBadValueGivesTheDefault) {
    DeleteFileA(path.c_str());
    EXPECT_EQ(ReadInt(path.c_str(), "Skimlet.x:", 42), 42);
    EXPECT_STREQ(ReadString(path.c_str(), "Skimlet.s:", "fallback"), "fallback");
    EXPECT_EQ(ReadColor(path.c_str(), "Skimlet.c:", "#FF00FF"), RGB(255, 0, 255));

    write("Skimlet.n: 12abc\nSkimlet.b: yes\nSkimlet.c: #12345\nSkimlet.e:\n");
    EXPECT_EQ(ReadInt(path.c_str(), "Skimlet.n:", 7), 7);
    // Asked with both defaults, because a reader that took "yes" for true, or every unknown word
    // for false, would pass one of the two checks.
    EXPECT_TRUE(ReadBool(path.c_str(), "Skimlet.b:", true));
    EXPECT_FALSE(ReadBool(path.c_str(), "Skimlet.b:", false));
    EXPECT_EQ(ReadColor(path.c_str(), "Skimlet.c:", "#010203"), RGB(1, 2, 3));
    EXPECT_STREQ(ReadString(path.c_str(), "Skimlet.e:", "default"), "") << "a present empty value is a value";
    // A null default must come back as an empty string; EXPECT_STREQ tells a null pointer from "".
    EXPECT_STREQ(ReadString(path.c_str(), "Skimlet.zz:", nullptr), "");
}

TEST_F(RcFile, ColoursAreRedGreenBlueInThatOrder) {
    write("Skimlet.c: #102030\nSkimlet.d: #a0B0c0\n");
    // All three parts differ, so swapping red and blue fails: RGB(0x10, 0x20, 0x30) is the number
    // 0x302010, not 0x102030.
    EXPECT_EQ(ReadColor(path.c_str(), "Skimlet.c:", "#000000"), RGB(0x10, 0x20, 0x30));
    EXPECT_EQ(ReadColor(path.c_str(), "Skimlet.d:", "#000000"), RGB(0xA0, 0xB0, 0xC0));
}

TEST_F(RcFile, OnlyTheTwoLatestReadStringAnswersStayValid) {
    write("Skimlet.feed[1].url: http://a.example/rss\nSkimlet.feed[1].caption: First\n");
    // The answers take turns in two buffers: url gets one, caption the other, missing reuses url's
    // and longer reuses caption's. The old pointers are kept on purpose to see what they read
    // afterwards.
    const char* url = ReadString(path.c_str(), "Skimlet.feed[1].url:", "");
    const char* caption = ReadString(path.c_str(), "Skimlet.feed[1].caption:", "");
    EXPECT_STREQ(url, "http://a.example/rss");
    EXPECT_STREQ(caption, "First");

    // A third answer takes the place of the first, which then reads another text.
    const char* missing = ReadString(path.c_str(), "Skimlet.feed[2].url:", "none");
    EXPECT_STREQ(missing, "none");
    EXPECT_STREQ(caption, "First");
    EXPECT_STRNE(url, "http://a.example/rss");

    // One too long for the old buffer leaves that buffer poisoned, not holding its old text.
    const std::string longText(70000, 'x');
    const char* longer = ReadString(path.c_str(), "Skimlet.feed[3].url:", longText.c_str());
    EXPECT_EQ(longer, longText);
    EXPECT_STREQ(missing, "none");
    const std::string stale = caption;
    // Needed before the next check, since an empty string has no character other than '~' either
    // and would pass it.
    EXPECT_FALSE(stale.empty());
    EXPECT_EQ(stale.find_first_not_of('~'), std::string::npos) << stale;
}

TEST_F(RcFile, KeysAreRecordedAsGivenAndAKeyWithoutItsColonNamesNoLine) {
    write("Skimlet.x: 5\n");
    EXPECT_EQ(ReadInt(path.c_str(), "Skimlet.x", 1), 1);
    WriteInt(path.c_str(), "Skimlet.x", 9);
    EXPECT_EQ(content(), "Skimlet.x: 5\n");
    EXPECT_EQ(ReadInt(path.c_str(), "SKIMLET.X:", 1), 5) << "the file's keys match in any case";

    std::vector<std::string> asked;
    // The requests come in the order of the calls, with the key spelled as the caller gave it,
    // even where the file has it in another case.
    for (const devhost::SettingsRequest& request : devhost::settingsRequests()) {
        EXPECT_EQ(request.path, path);
        asked.push_back(request.function + " " + request.key);
    }
    EXPECT_EQ(asked, (std::vector<std::string>{"ReadInt Skimlet.x", "WriteInt Skimlet.x", "ReadInt SKIMLET.X:"}));
    EXPECT_EQ(devhost::contractFaults(),
              (std::vector<std::string>{"ReadInt: key \"Skimlet.x\" does not end with its colon",
                                        "WriteInt: key \"Skimlet.x\" does not end with its colon"}));
}

TEST_F(RcFile, WriteReplacesTheKeysLineInPlaceAndKeepsEverythingElse) {
    // The key stands here twice, first in other letters. Only the first line may change; it takes
    // the caller's spelling and keeps its "\r\n".
    const std::string before = "# my settings\r\nSkimlet.alphaEnabled: true\r\nskimlet.X: 10\r\n\r\n"
                               "Skimlet.sctColor: #00FF00\r\n! note\r\nSkimlet.x: 999\r\n";
    write(before);
    WriteInt(path.c_str(), "Skimlet.x:", 321);
    EXPECT_EQ(content(), "# my settings\r\nSkimlet.alphaEnabled: true\r\nSkimlet.x: 321\r\n\r\n"
                         "Skimlet.sctColor: #00FF00\r\n! note\r\nSkimlet.x: 999\r\n");
    // Reading must settle on the same line as writing: 321 from the first, not 999 from the last.
    EXPECT_EQ(ReadInt(path.c_str(), "Skimlet.x:", 0), 321);
}

TEST_F(RcFile, WriteAppendsNewKeysAfterTheLastLine) {
    // The last line has no line end, so the writer must add one first or the new key would run on
    // from the 1.
    write("Skimlet.a: 1");
    WriteBool(path.c_str(), "Skimlet.inSlit:", true);
    WriteString(path.c_str(), "Skimlet.feed[1].caption:", "Morning news");
    EXPECT_EQ(content(), "Skimlet.a: 1\nSkimlet.inSlit: true\nSkimlet.feed[1].caption: Morning news\n");
    // "false" is one letter longer than "true", so the line after it has to move; the caption read
    // below shows that it survived.
    WriteBool(path.c_str(), "Skimlet.inSlit:", false);
    EXPECT_FALSE(ReadBool(path.c_str(), "Skimlet.inSlit:", true));
    EXPECT_STREQ(ReadString(path.c_str(), "Skimlet.feed[1].caption:", ""), "Morning news");
}

TEST_F(RcFile, WriteCreatesAMissingFile) {
    DeleteFileA(path.c_str());
    WriteInt(path.c_str(), "Skimlet.width:", -5);
    EXPECT_EQ(content(), "Skimlet.width: -5\n");
    EXPECT_EQ(ReadInt(path.c_str(), "Skimlet.width:", 0), -5);
}

TEST_F(RcFile, AFileThatCannotBeOpenedNowIsNotTakenForAnEmptyOne) {
    write("Skimlet.a: 1\r\nSkimlet.width: 5\r\n");
    {
        // While this handle lives the write's read fails and its write does not: the moment a
        // program replacing the file gives, when the read falls just before the replacement's
        // end and the write just after it.
        const Handle held(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        // The share mode admits other writers but no readers. If this handle failed to open, the
        // write below would simply succeed and the test would show nothing.
        ASSERT_NE(held.get(), INVALID_HANDLE_VALUE);
        WriteInt(path.c_str(), "Skimlet.width:", 7);
    }
    // Read only after the handle is closed, because it shuts out this reader too. A writer that
    // took the failed read for an empty file would have left the width line alone, with 7.
    EXPECT_EQ(content(), "Skimlet.a: 1\r\nSkimlet.width: 5\r\n");
}

} // namespace
