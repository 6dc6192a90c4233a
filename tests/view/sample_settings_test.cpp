// sample_settings_test.cpp — the sample settings file that ships beside the plugin against the
// lists the plugin reads its keys by: the same keys, each once, with the same defaults and the
// same "[written]" marks. A key misspelt in the file would do nothing for a user who copies it.
#include "frame/base_settings_list.h"
#include "tests/support/listed_settings.h"
#include "view/feed_settings_list.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace {

struct SampleKey {
    std::string value;
    std::string notes; // the comment lines above the key's group of lines
    int lines = 0;
};

// Comment lines describe the key lines that follow them. A key's default is its value, unless
// its notes say "(missing: ...)"; a feed's keys stand commented out, with n for its position.
std::map<std::string, SampleKey> readSample(const std::string& text) {
    static const std::regex keyLine(R"(^(?:Skimlet\.([^:\s]+)|#Skimlet\.([^:\s]*\[n\][^:\s]*)):[ \t]*(.*?)[ \t]*$)");
    std::map<std::string, SampleKey> keys;
    std::istringstream stream(text);
    std::string line, notes;
    bool afterKey = false;
    while (std::getline(stream, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::smatch match;
        if (std::regex_match(line, match, keyLine)) {
            SampleKey& key = keys[match[1].matched ? match[1].str() : keyAtPosition(match[2].str(), "n")];
            key.value = match[3].str();
            key.notes = notes;
            ++key.lines;
            afterKey = true;
        } else if (line.empty() || line[0] == '#') {
            if (afterKey || line.empty())
                notes.clear();
            notes += line + "\n";
            afterKey = false;
        } else {
            ADD_FAILURE() << "neither a key nor a comment: " << line;
        }
    }
    return keys;
}

std::string sampleDefault(const SampleKey& key) {
    static const std::regex missing(R"(\(missing: ([^)]*?)( each)?\))");
    std::smatch match;
    return std::regex_search(key.notes, match, missing) ? match[1].str() : key.value;
}

TEST(SampleSettings, TheFileHoldsEveryListedKeyWithItsDefaultAndWhetherItIsWritten) {
    std::ifstream file(SKIMLET_DOCS_DIR "/Skimlet.rc", std::ios::binary);
    ASSERT_TRUE(file) << "docs/Skimlet.rc";
    std::ostringstream text;
    text << file.rdbuf();
    std::map<std::string, SampleKey> sample = readSample(text.str());

    std::vector<ListedSetting> listed = {LISTED_SETTINGS(BASE_SETTINGS_LIST) LISTED_SETTINGS(FEED_SETTINGS_LIST)
                                             LISTED_SETTINGS(ONE_FEED_SETTINGS_LIST)};
    for (ListedSetting& setting : listed) {
        SCOPED_TRACE(setting.key);
        const auto found = sample.find(keyAtPosition(setting.key, "n"));
        if (found == sample.end()) {
            ADD_FAILURE() << "missing from the sample file";
            continue;
        }
        EXPECT_EQ(found->second.lines, 1);
        EXPECT_EQ(sampleDefault(found->second), setting.defaultText);
        EXPECT_EQ(found->second.notes.find("[written]") != std::string::npos, setting.written);
        sample.erase(found);
    }
    for (const auto& unlisted : sample)
        ADD_FAILURE() << "a key the plugin does not read: " << unlisted.first;
}

} // namespace
