// feeds.cpp — skimlet-feeds: brings subscriptions from another reader into the plugin's
// settings file (import of an OPML file) and takes them out again (export as OPML). The
// settings file is replaced only as a whole, once everything is known to be right, and only
// while it still holds what the import read: the plugin may write it at any moment.
#include "tools/ansi_text.h"
#include "tools/feed_keys.h"
#include "tools/file_bytes.h"
#include "tools/opml_reader.h"
#include "tools/opml_writer.h"
#include "tools/utf8_console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char usage[] = "usage: skimlet-feeds import FILE.opml SETTINGS.rc\n"
                     "       skimlet-feeds export SETTINGS.rc\n";

// Skipped feeds are not a failure: an import that adds nothing still ends with EXIT_DONE.
enum ExitCode { EXIT_DONE = 0, EXIT_BAD_OPML = 1, EXIT_USAGE = 2, EXIT_BAD_SETTINGS = 3 };

// A settings file of a thousand feeds is some hundred kilobytes.
constexpr size_t maxSettingsBytes = 16 * 1024 * 1024;

// Imports that find the file changed before they could replace it start again this often;
// the time a writer that raced the replacement has to write its older state back.
constexpr int maxImportAttempts = 5;
constexpr DWORD confirmDelayMs = 100;

void fail(const char* path, const std::string& why) {
    std::fprintf(stderr, "skimlet-feeds: %s: %s\n", path, why.c_str());
}

bool readSettings(const char* path, FileSnapshot& file, SettingsText& settings, int32_t& count) {
    const FileRead read = readSettledFile(path, file, maxSettingsBytes);
    if (read != FileRead::read) {
        fail(path, read == FileRead::tooLarge ? "it is larger than 16 MiB, too large for a settings file"
                   : read == FileRead::busy   ? "another program kept it open for writing; try again"
                                              : "cannot read it");
        return false;
    }
    settings = parseSettingsText(file.bytes);
    if (!readFeedCount(settings, count)) {
        fail(path, "its feedCount is not a whole number; correct it first");
        return false;
    }
    return true;
}

// The lines an import would write over, named so that the user can fix the file.
std::string beyondCountRefusal(const std::vector<FeedLineBeyondCount>& lines, int32_t count) {
    constexpr size_t named = 5;
    std::string text = "it has feed lines after its feedCount of " + std::to_string(count) +
                       ", where the new feeds would go: ";
    for (size_t i = 0; i < lines.size() && i < named; ++i)
        text += (i ? ", " : "") + lines[i].key + " (line " + std::to_string(lines[i].line) + ")";
    if (lines.size() > named)
        text += " and " + std::to_string(lines.size() - named) + " more";
    return text + "; raise feedCount to take them in, or remove them, then import again. The file is unchanged";
}

void printResult(const ImportResult& result) {
    const std::string caption = ansiToUtf8(result.caption.c_str());
    const std::string url = ansiToUtf8(result.url.c_str());
    switch (result.outcome) {
    case ImportOutcome::added:
        std::printf("added    feed %d: %s <%s>\n", static_cast<int>(result.position), caption.c_str(), url.c_str());
        break;
    case ImportOutcome::alreadyPresent:
        std::printf("skipped  %s <%s>: already feed %d\n", caption.c_str(), url.c_str(),
                    static_cast<int>(result.position));
        break;
    case ImportOutcome::limitReached:
        std::printf("skipped  %s <%s>: Skimlet reads at most %d feeds\n", caption.c_str(), url.c_str(),
                    static_cast<int>(MAX_FEED_COUNT));
        break;
    case ImportOutcome::unusableAddress:
        std::printf("skipped  %s <%s>: not an address Skimlet can fetch\n", caption.c_str(), url.c_str());
        break;
    }
}

void printSummary(const std::vector<ImportResult>& results, int added, int32_t countAfter, const char* settingsPath) {
    for (const ImportResult& result : results)
        printResult(result);
    const int skipped = static_cast<int>(results.size()) - added;
    if (added > 0)
        std::printf("%d added, %d skipped; feedCount is now %d. Choose \"read settings\" to load them.\n", added,
                    skipped, static_cast<int>(countAfter));
    else
        std::printf("0 added, %d skipped; %s is unchanged.\n", skipped, settingsPath);
}

// A writer that read the file just before it was replaced writes its older state back just
// after; so an import is done only when the file, read again a moment later, still holds the
// new feeds.
bool feedsStayed(const std::vector<Subscription>& subscriptions, const char* settingsPath) {
    Sleep(confirmDelayMs);
    FileSnapshot file;
    if (readSettledFile(settingsPath, file, maxSettingsBytes) != FileRead::read)
        return false;
    SettingsText settings = parseSettingsText(file.bytes);
    int32_t count = 0;
    if (!readFeedCount(settings, count))
        return false;
    for (const ImportResult& result : importSubscriptions(settings, count, subscriptions)) {
        if (result.outcome == ImportOutcome::added)
            return false;
    }
    return true;
}

enum class Attempt { done, again };

// One read, change and replacement of the settings file; again when the file changed before
// it could be replaced, or lost the new feeds to another writer, so that the import starts
// anew from the file's new state.
Attempt importOnce(const std::vector<Subscription>& subscriptions, const char* settingsPath, int& exitCode) {
    FileSnapshot file;
    SettingsText settings;
    int32_t count = 0;
    exitCode = EXIT_BAD_SETTINGS;
    if (!readSettings(settingsPath, file, settings, count))
        return Attempt::done;
    const std::vector<FeedLineBeyondCount> beyond = feedLinesBeyondCount(settings, count);
    const int32_t countBefore = count;
    const std::vector<ImportResult> results = importSubscriptions(settings, count, subscriptions);
    int added = 0;
    for (const ImportResult& result : results)
        added += result.outcome == ImportOutcome::added;
    if (added > 0) {
        if (!beyond.empty()) {
            fail(settingsPath, beyondCountRefusal(beyond, countBefore));
            return Attempt::done;
        }
        if (isReadOnly(file)) {
            fail(settingsPath, "it has the read-only attribute; clear it (attrib -r) to import, the file is unchanged");
            return Attempt::done;
        }
        switch (replaceUnchangedFile(settingsPath, file, settingsBytes(settings))) {
        case FileReplacement::replaced: break;
        case FileReplacement::changed: return Attempt::again;
        case FileReplacement::busy:
            fail(settingsPath, "it could not be replaced: another program kept it open, or it may not be written "
                               "over; the file is unchanged");
            return Attempt::done;
        case FileReplacement::failed:
            fail(settingsPath, "cannot write a new settings file in its folder; the file is unchanged");
            return Attempt::done;
        }
        if (!feedsStayed(subscriptions, settingsPath))
            return Attempt::again;
        readFeedCount(settings, count);
    }
    printSummary(results, added, count, settingsPath);
    exitCode = EXIT_DONE;
    return Attempt::done;
}

int importFeeds(const char* opmlPath, const char* settingsPath) {
    std::string opml;
    const FileRead read = readFileBytes(opmlPath, opml, maxOpmlBytes);
    if (read != FileRead::read) {
        fail(opmlPath, read == FileRead::tooLarge ? "it is larger than 8 MiB, too large for a list of feeds"
                                                  : "cannot read it");
        return EXIT_BAD_OPML;
    }
    std::vector<Subscription> subscriptions;
    std::string error;
    if (!readOpml(opml, subscriptions, error)) {
        fail(opmlPath, error + "; nothing was imported");
        return EXIT_BAD_OPML;
    }
    for (int attempt = 0; attempt < maxImportAttempts; ++attempt) {
        int exitCode = EXIT_DONE;
        if (importOnce(subscriptions, settingsPath, exitCode) == Attempt::done)
            return exitCode;
    }
    fail(settingsPath, "another program kept changing it while the feeds were added, so none was added; "
                       "the file is unchanged, import again");
    return EXIT_BAD_SETTINGS;
}

int exportFeeds(const char* settingsPath) {
    FileSnapshot file;
    SettingsText settings;
    int32_t count = 0;
    if (!readSettings(settingsPath, file, settings, count))
        return EXIT_BAD_SETTINGS;
    std::vector<Subscription> feeds;
    for (const Subscription& feed : configuredFeeds(settings, count)) {
        // A position without an address subscribes to nothing.
        if (!feed.url.empty())
            feeds.push_back({ansiToUtf8(feed.caption.c_str()), ansiToUtf8(feed.url.c_str())});
    }
    std::fputs(opmlDocument(feeds).c_str(), stdout);
    return EXIT_DONE;
}

int run(int argc, char** argv) {
    // Exact bytes: no CR before every LF.
    _setmode(_fileno(stdout), _O_BINARY);
    // argc counts the program's name too, so import with its two files makes 4 and export with one
    // makes 3. Any other number of arguments shows the usage.
    if (argc == 4 && std::strcmp(argv[1], "import") == 0)
        return importFeeds(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "export") == 0)
        return exportFeeds(argv[2]);
    std::fputs(usage, stderr);
    return EXIT_USAGE;
}

} // namespace

// The settings file is replaced last, so memory that runs out leaves it as it was.
int main(int argc, char** argv) {
    return runInUtf8Console(run, argc, argv, "skimlet-feeds: out of memory; the settings file is unchanged\n",
                            EXIT_BAD_SETTINGS);
}
