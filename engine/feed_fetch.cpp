// feed_fetch.cpp — one feed's download and reading.
// Winsock's header must come before windows.h.
#include "engine/feed_fetch.h"

#include "engine/feed_document_reader.h"
#include "engine/feed_request.h"
#include "kit/bounded_format.h"

// Sets FETCH_ENCODED_BODY apart in the title text only; its outcome is still FEED_DOWNLOAD_FAILED.
const char* const STATUS_ENCODED_BODY = " - ERROR: Server sent a compressed document";

// FEED_HTTP_STATUS gets the general download text because the status code is not known here;
// readFetchedFeed writes the fuller text itself.
const char* feedStatusText(FeedOutcome outcome) {
    switch (outcome) {
    case FEED_STORED: return "";
    case FEED_PARSE_ERROR: return STATUS_PARSE_ERROR;
    case FEED_INVALID_FORMAT: return STATUS_INVALID_FORMAT;
    case FEED_NO_DATA: return STATUS_NO_DATA;
    case FEED_DOWNLOAD_FAILED: return STATUS_DOWNLOAD_FAILED;
    case FEED_HTTP_STATUS: return STATUS_DOWNLOAD_FAILED;
    }
    return STATUS_PARSE_ERROR;
}

// The length only decides whether there is a body at all. The reader gets the bare pointer, so the
// body must end in a zero byte. `parsed` changes only when the result is FEED_STORED.
FeedOutcome readFeedBody(Feed& parsed, const char* body, size_t length, const char* url, const AbortFlag& abort) {
    if (length == 0)
        return FEED_NO_DATA;
    switch (readFeedDocument(parsed, body, url, abort)) {
    case DOC_STORED: return FEED_STORED;
    case DOC_PARSE_ERROR: return FEED_PARSE_ERROR;
    case DOC_INVALID_FORMAT: return FEED_INVALID_FORMAT;
    }
    return FEED_PARSE_ERROR;
}

namespace {

FeedFetch finished(FeedOutcome outcome, int32_t fetchResult, const char* statusText) {
    FeedFetch fetched = {outcome, fetchResult, ""};
    formatInto(fetched.statusText, sizeof fetched.statusText, "%s", statusText);
    return fetched;
}

} // namespace

FeedFetch fetchFeed(HttpFetcher& fetcher, const char* url, Feed& parsed, const AbortFlag& abort) {
    return readFetchedFeed(fetcher, fetcher.fetch(url, feedRequestHeaders), url, parsed, abort);
}

// Reads the response the fetcher still holds, so `result` must come from that fetcher's latest
// fetch.
FeedFetch readFetchedFeed(const HttpFetcher& fetcher, int32_t result, const char* url, Feed& parsed,
                          const AbortFlag& abort) {
    if (result != FETCH_OK)
        return finished(FEED_DOWNLOAD_FAILED, result,
                        result == FETCH_ENCODED_BODY ? STATUS_ENCODED_BODY : STATUS_DOWNLOAD_FAILED);
    const ResponseHead& head = fetcher.responseHead();
    // Tested before the range below, where 0 would count as an HTTP error status.
    if (head.statusCode == 0)
        return finished(FEED_NO_DATA, result, STATUS_NO_DATA);
    if (head.statusCode < 200 || head.statusCode > 299) {
        FeedFetch fetched = {FEED_HTTP_STATUS, result, ""};
        formatStatusText(fetched.statusText, head.statusCode, head.reason);
        return fetched;
    }
    int32_t length = 0;
    const char* body = fetcher.responseBody(&length);
    // Relative links are resolved against the address the document came from, after redirects.
    char documentUrl[urlTextBufferSize];
    // With three hops the last index is 2; with none it is -1, and the requested `url` serves as
    // the base instead.
    const int32_t last = fetcher.hopCount() - 1;
    const bool known = last >= 0 && formatUrl(documentUrl, sizeof documentUrl, fetcher.hop(last).address) >= 0;
    // A negative length becomes 0, hence FEED_NO_DATA; cast directly, it would turn into a huge
    // size.
    const FeedOutcome outcome =
        readFeedBody(parsed, body, length > 0 ? static_cast<size_t>(length) : 0, known ? documentUrl : url, abort);
    return finished(outcome, result, feedStatusText(outcome));
}
