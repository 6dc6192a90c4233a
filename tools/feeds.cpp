// feeds.cpp — skimlet-feeds: brings subscriptions from another reader into the plugin's
// settings file (import of an OPML file) and takes them out again (export as OPML). The
// settings file is replaced only as a whole, once everything is known to be right.
#include "tools/ansi_text.h"
#include "tools/feed_keys.h"
#include "tools/file_bytes.h"
#include "tools/opml_reader.h"
#include "tools/opml_writer.h"
#include "tools/utf8_console.h"

#include <fcntl.h>
#include <io.h>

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

void fail(const char* path, const std::string& why) {
    std::fprintf(stderr, "skimlet-feeds: %s: %s\n", path, why.c_str());
}

// Shared by import and export. It reports its own failure, so the callers only return the exit
// code. After false, settings may already be filled and must not be used.
bool readSettings(const char* path, SettingsText& settings, int32_t& count) {
    std::string bytes;
    const FileRead read = readFileBytes(path, bytes, maxSettingsBytes);
    if (read != FileRead::read) {
        fail(path, read == FileRead::tooLarge ? "it is larger than 16 MiB, too large for a settings file"
                                              : "cannot read it");
        return false;
    }
    settings = parseSettingsText(bytes);
    // Both commands work from this count, so a file whose count cannot be read is refused before
    // anything is changed.
    if (!readFeedCount(settings, count)) {
        fail(path, "its feedCount is not a whole number; correct it first");
        return false;
    }
    return true;
}

// The results hold texts in the ANSI code page, as the settings do, so they are converted for the
// UTF-8 console.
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
                    static_cast<int>(maxFeedCount));
        break;
    case ImportOutcome::unusableAddress:
        std::printf("skipped  %s <%s>: not an address Skimlet can fetch\n", caption.c_str(), url.c_str());
        break;
    }
}

// The order protects the settings file: the list is read and checked in full, the settings are
// changed in memory, and only then is the file replaced. Each failure before that step returns
// with the file as it was.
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
    SettingsText settings;
    int32_t count = 0;
    if (!readSettings(settingsPath, settings, count))
        return EXIT_BAD_SETTINGS;

    const std::vector<ImportResult> results = importSubscriptions(settings, count, subscriptions);
    int added = 0;
    // A comparison counts as 0 or 1, so the sum is the number of results with the outcome added.
    for (const ImportResult& result : results)
        added += result.outcome == ImportOutcome::added;
    // When nothing was added the file is not written at all, which makes the closing "is
    // unchanged" literally true.
    if (added > 0 && !replaceFileBytes(settingsPath, settingsBytes(settings))) {
        fail(settingsPath, "cannot write a new settings file in its folder; the file is unchanged");
        return EXIT_BAD_SETTINGS;
    }
    // Printed only after the write has succeeded, so no line says "added" for a feed that never
    // reached the file.
    for (const ImportResult& result : results)
        printResult(result);
    // Whatever was not added counts as skipped, for any of the three reasons: 5 results with 3
    // added give 2 skipped.
    const int skipped = static_cast<int>(results.size()) - added;
    if (added > 0) {
        // Read again from the changed settings, so the message shows the count that was written to
        // the file.
        readFeedCount(settings, count);
        std::printf("%d added, %d skipped; feedCount is now %d. Choose \"read settings\" to load them.\n", added,
                    skipped, static_cast<int>(count));
    } else {
        std::printf("0 added, %d skipped; %s is unchanged.\n", skipped, settingsPath);
    }
    return EXIT_DONE;
}

int exportFeeds(const char* settingsPath) {
    SettingsText settings;
    int32_t count = 0;
    if (!readSettings(settingsPath, settings, count))
        return EXIT_BAD_SETTINGS;
    std::vector<Subscription> feeds;
    // The settings hold ANSI texts and opmlDocument wants UTF-8, so the conversion happens here,
    // between the two.
    for (const Subscription& feed : configuredFeeds(settings, count)) {
        // A position without an address subscribes to nothing.
        if (!feed.url.empty())
            feeds.push_back({ansiToUtf8(feed.caption.c_str()), ansiToUtf8(feed.url.c_str())});
    }
    // The document goes to stdout and the error messages to stderr, so redirecting the output into
    // a file catches the OPML alone.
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
