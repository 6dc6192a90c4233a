// settings_writer.cpp — the plugin's "settings.write" over and over, through the development
// host's settings writer (which rewrites the file in place, as the shell does), for the tool
// tests to run an import against. Usage: settings_writer SETTINGS STOPFILE FEEDS; writes the
// same values each round until STOPFILE exists, then prints the number of writes and of
// writes that failed.
#include "host/shell/rc_settings.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 4)
        return 2;
    const char* settings = argv[1];
    const char* stopFile = argv[2];
    const int feeds = std::atoi(argv[3]);
    // The keys of the frame's write, then the feed content's, in the plugin's order.
    std::vector<std::pair<std::string, std::string>> keys = {
        {"Skimlet.x:", "10"}, {"Skimlet.y:", "20"}, {"Skimlet.width:", "300"}, {"Skimlet.height:", "200"},
        {"Skimlet.timerUpdate:", "true"}};
    for (int n = 1; n <= feeds; ++n) {
        const std::string feed = "Skimlet.feed[" + std::to_string(n) + "].";
        keys.push_back({feed + "enabled:", "true"});
        keys.push_back({feed + "caption:", "Feed " + std::to_string(n)});
        keys.push_back({feed + "url:", "http://feed" + std::to_string(n) + ".example.org/rss"});
        keys.push_back({feed + "maxItems:", "20"});
    }
    long writes = 0, failed = 0;
    // A guard against a test that never stops it: ten minutes of writing at the most.
    const DWORD start = GetTickCount();
    while (GetFileAttributesA(stopFile) == INVALID_FILE_ATTRIBUTES && GetTickCount() - start < 600000) {
        for (const auto& key : keys) {
            ++writes;
            failed += !devhost::writeRcValue(settings, key.first.c_str(), key.second.c_str());
        }
    }
    std::printf("%ld %ld\n", writes, failed);
    return 0;
}
