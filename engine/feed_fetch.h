// feed_fetch.h — one feed's download and reading, as the update worker does it and the feed
// check tool shows it: the outcome, its status text and the feed as read.
#pragma once

#include "engine/feed_model.h"
#include "engine/http_fetcher.h"

#include <cstddef>
#include <cstdint>

// In this order: the feed check tool names the outcomes by position.
enum FeedOutcome : int32_t {
    FEED_STORED,
    FEED_PARSE_ERROR,
    FEED_INVALID_FORMAT,
    FEED_NO_DATA,
    FEED_DOWNLOAD_FAILED,
};

// What follows the feed's caption in its title after the outcome; empty for FEED_STORED.
const char* feedStatusText(FeedOutcome outcome);

// Reads a body of length bytes into parsed, whose items are expected to be cleared. No bytes at
// all is no data; a body whose first byte is zero is an empty document, a parse error. Memory
// that runs out while reading is a parse error too. The body's address, when known, is the base
// of relative links.
FeedOutcome readFeedBody(Feed& parsed, const char* body, size_t length, const char* url = nullptr);

struct FeedFetch {
    FeedOutcome outcome;
    int32_t fetchResult; // the fetcher's result; FETCH_ABORTED ends an update run
};

// Downloads url with the plugin's request headers and reads the body into parsed.
FeedFetch fetchFeed(HttpFetcher& fetcher, const char* url, Feed& parsed);
