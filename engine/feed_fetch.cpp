// feed_fetch.cpp — one feed's download and reading.
// Winsock's header must come before windows.h.
#include "engine/feed_fetch.h"

#include "engine/feed_document_reader.h"
#include "engine/feed_request.h"

const char* feedStatusText(FeedOutcome outcome) {
    switch (outcome) {
    case FEED_STORED: return "";
    case FEED_PARSE_ERROR: return STATUS_PARSE_ERROR;
    case FEED_INVALID_FORMAT: return STATUS_INVALID_FORMAT;
    case FEED_NO_DATA: return STATUS_NO_DATA;
    case FEED_DOWNLOAD_FAILED: return STATUS_DOWNLOAD_FAILED;
    }
    return STATUS_PARSE_ERROR;
}

FeedOutcome readFeedBody(Feed& parsed, const char* body, size_t length, const char* url) {
    if (length == 0)
        return FEED_NO_DATA;
    switch (readFeedDocument(parsed, body, url)) {
    case DOC_STORED: return FEED_STORED;
    case DOC_PARSE_ERROR: return FEED_PARSE_ERROR;
    case DOC_INVALID_FORMAT: return FEED_INVALID_FORMAT;
    }
    return FEED_PARSE_ERROR;
}

FeedFetch fetchFeed(HttpFetcher& fetcher, const char* url, Feed& parsed) {
    const int32_t result = fetcher.fetch(url, feedRequestHeaders);
    if (result != FETCH_OK)
        return {FEED_DOWNLOAD_FAILED, result};
    int32_t length = 0;
    const char* body = fetcher.responseBody(&length);
    return {readFeedBody(parsed, body, length > 0 ? static_cast<size_t>(length) : 0, url), result};
}
