// feedcheck.cpp — skimlet-feedcheck: shows what the plugin would store for one feed, so that a
// user can see why a feed shows an error. It downloads and reads exactly as the plugin does.
// Winsock's header must come before windows.h.
#include "engine/feed_fetch.h"
#include "engine/feed_model.h"
#include "tools/ansi_text.h"
#include "tools/file_bytes.h"
#include "tools/utf8_console.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char usage[] = "usage: skimlet-feedcheck [--json] URL | [--json] --file PATH\n";

// By FeedOutcome.
const char* const outcomeNames[] = {"stored", "parse_error", "invalid_format", "no_data", "download_failed"};

struct Check {
    FeedOutcome outcome = FEED_NO_DATA;
    bool fetched = false;
    int32_t fetchResult = 0;
};

Check checkUrl(Feed& feed, const char* url) {
    HttpFetcher fetcher;
    const FeedFetch fetched = fetchFeed(fetcher, url, feed);
    Check check;
    check.outcome = fetched.outcome;
    check.fetched = true;
    check.fetchResult = fetched.fetchResult;
    return check;
}

std::string jsonString(const char* ansiText) {
    std::string out = "\"";
    for (unsigned char c : ansiToUtf8(ansiText)) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

void printJson(const Feed& feed, const Check& check) {
    std::string out = "{\"outcome\": \"";
    out += outcomeNames[check.outcome];
    out += "\"";
    if (check.fetched)
        out += ", \"fetch_result\": " + std::to_string(check.fetchResult);
    out += ", \"status\": " + jsonString(feedStatusText(check.outcome));
    out += ", \"title\": " + jsonString(feed.title());
    out += ", \"link\": " + jsonString(feed.link());
    out += ", \"description\": " + jsonString(feed.description());
    out += ", \"items\": [";
    for (int32_t i = 0; i < feed.itemCount(); ++i) {
        const FeedItem& item = feed.itemAt(i);
        if (i > 0)
            out += ", ";
        out += "{\"title\": " + jsonString(item.title.get()) + ", \"link\": " + jsonString(item.link.get()) +
               ", \"description\": " + jsonString(item.description.get()) + "}";
    }
    out += "]}\n";
    std::fputs(out.c_str(), stdout);
}

void printText(const Feed& feed, const Check& check) {
    std::printf("outcome:     %s\n", outcomeNames[check.outcome]);
    if (check.fetched)
        std::printf("fetch:       %d\n", static_cast<int>(check.fetchResult));
    if (check.outcome != FEED_STORED)
        std::printf("status:      \"%s\"\n", ansiToUtf8(feedStatusText(check.outcome)).c_str());
    std::printf("title:       %s\n", ansiToUtf8(feed.title()).c_str());
    std::printf("link:        %s\n", ansiToUtf8(feed.link()).c_str());
    std::printf("description: %s\n", ansiToUtf8(feed.description()).c_str());
    std::printf("items:       %d\n", static_cast<int>(feed.itemCount()));
    for (int32_t i = 0; i < feed.itemCount(); ++i) {
        const FeedItem& item = feed.itemAt(i);
        std::printf("\n[%d] %s\n    %s\n", static_cast<int>(i + 1), ansiToUtf8(item.title.get()).c_str(),
                    ansiToUtf8(item.link.get()).c_str());
        if (*item.description.get())
            std::printf("    %s\n", ansiToUtf8(item.description.get()).c_str());
    }
}

int run(int argc, char** argv) {
    bool json = false;
    const char* url = nullptr;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0 && !json) {
            json = true;
        } else if (std::strcmp(argv[i], "--file") == 0 && i + 1 < argc && !path && !url) {
            path = argv[++i];
        } else if (argv[i][0] != '-' && !path && !url) {
            url = argv[i];
        } else {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    if (!url && !path) {
        std::fputs(usage, stderr);
        return 2;
    }

    // Exact bytes: no CR before every LF.
    _setmode(_fileno(stdout), _O_BINARY);

    Feed feed("", url ? url : "", true);
    Check check;
    if (url) {
        check = checkUrl(feed, url);
    } else {
        std::string contents;
        if (readFileBytes(path, contents) != FileRead::read) {
            std::fprintf(stderr, "skimlet-feedcheck: cannot read %s\n", path);
            return 1;
        }
        // Like a download, the document ends at its first zero byte.
        check.outcome = readFeedBody(feed, contents.c_str(), contents.size());
    }

    if (json)
        printJson(feed, check);
    else
        printText(feed, check);
    return check.outcome == FEED_STORED ? 0 : 1;
}

} // namespace

// A large document's tree can exhaust the address space.
int main(int argc, char** argv) {
    return runInUtf8Console(run, argc, argv, "skimlet-feedcheck: out of memory\n", 1);
}
