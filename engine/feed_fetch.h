// feed_fetch.h — one feed's download and reading, as the update worker does it and the feed
// check tool shows it: the outcome, its status text and the feed as read.
#pragma once

#include "engine/abort_flag.h"
#include "engine/feed_model.h"
#include "engine/http_fetcher.h"
#include "engine/http_response.h"

#include <cstddef>
#include <cstdint>

// In this order: the feed check tool names the outcomes by position.
enum FeedOutcome : int32_t {
    FEED_STORED,
    FEED_PARSE_ERROR,
    FEED_INVALID_FORMAT,
    FEED_NO_DATA,
    FEED_DOWNLOAD_FAILED,
    FEED_HTTP_STATUS, // the final answer's status is not 2xx: its status text names it
};

// The status text of a download whose document came compressed or otherwise encoded.
extern const char* const STATUS_ENCODED_BODY; // " - ERROR: Server sent a compressed document"

// What follows the feed's caption in its title after the outcome; empty for FEED_STORED. The
// status of FEED_HTTP_STATUS is known only to its fetch, which carries the text: here it is the
// download failure's.
const char* feedStatusText(FeedOutcome outcome);

// Reads a body of length bytes into parsed, whose items are expected to be cleared. No bytes at
// all is no data; a body whose first byte is zero is an empty document, a parse error. Memory
// that runs out while reading is a parse error too, and so is an abort seen while reading. The
// body's address, when known, is the base of relative links.
FeedOutcome readFeedBody(Feed& parsed, const char* body, size_t length, const char* url = nullptr,
                         const AbortFlag& abort = AbortFlag::never());

struct FeedFetch {
    FeedOutcome outcome;
    int32_t fetchResult;                    // the fetcher's result; FETCH_ABORTED ends an update run
    char statusText[statusTextBufferSize];  // what follows the caption; empty for FEED_STORED
};

// Downloads url with the plugin's request headers and reads the body into parsed. Only a 2xx
// answer is read as a document; an answer without a status line has no data.
FeedFetch fetchFeed(HttpFetcher& fetcher, const char* url, Feed& parsed, const AbortFlag& abort = AbortFlag::never());
// The reading half of fetchFeed, for a download made elsewhere: fetcher's last fetch of url
// returned fetchResult.
FeedFetch readFetchedFeed(const HttpFetcher& fetcher, int32_t fetchResult, const char* url, Feed& parsed,
                          const AbortFlag& abort = AbortFlag::never());
