// failure_reasons.h — why a feed's update failed, in the feed check tool's own sentences: the
// diagnosis of the very download the update made, bounded for the header's tip.
#pragma once

#include "engine/feed_fetch.h"
#include "engine/http_fetcher.h"

#include <cstddef>
#include <string>

// At most this many findings are kept, in at most this many bytes in all.
constexpr size_t maxFailureFindings = 3;
constexpr size_t maxFailureReasonBytes = 1000;

// The first findings about fetcher's last download of url, whose outcome fetched holds, one a
// line with "\r\n" between them; a text cut by the bound ends with "...". Empty for a stored
// document and for a stopped download. Printable ASCII only, so it reads the same in any ANSI
// code page. Empty too when memory runs out: the failure's status says enough then.
std::string failureReasons(const HttpFetcher& fetcher, const char* url, const FeedFetch& fetched);
