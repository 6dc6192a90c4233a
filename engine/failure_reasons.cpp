// failure_reasons.cpp — the diagnosis of a failed update, as the header's tip shows it.
// Winsock's header must come before windows.h.
#include "engine/failure_reasons.h"

#include "engine/feed_diagnosis.h"
#include "engine/location_resolution.h"

#include <windows.h>

#include <new>

namespace {

std::string diagnosedReasons(const HttpFetcher& fetcher, const char* url, const FeedFetch& fetched) {
    // The answer the response holds is the last address's, which a redirect may have led to.
    char answered[urlTextBufferSize];
    const int32_t last = fetcher.hopCount() - 1;
    const bool known = last >= 0 && formatUrl(answered, sizeof answered, fetcher.hop(last).address) >= 0;
    int32_t bodyLength = 0;
    DiagnosisInput input;
    input.url = url;
    input.answeredUrl = known ? answered : url;
    input.fetchResult = fetched.fetchResult;
    input.tlsFailure = fetcher.tlsFailure();
    input.response = fetcher.responseData();
    input.responseSize = fetcher.responseSize() > 0 ? static_cast<size_t>(fetcher.responseSize()) : 0;
    input.body = fetcher.responseBody(&bodyLength);
    input.bodySize = bodyLength > 0 ? static_cast<size_t>(bodyLength) : 0;
    input.outcome = fetched.outcome;
    input.codePage = GetACP();
    // The document is not parsed a second time: what the answer says is enough to tell why.
    const Diagnosis diagnosis = diagnoseFeed(input);

    std::string out;
    for (size_t i = 0; i < diagnosis.findings.size() && i < maxFailureFindings; ++i) {
        if (!out.empty())
            out += "\r\n";
        // Findings are printable already; a blank stands for anything else all the same.
        for (char c : diagnosis.findings[i].text)
            out += static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e ? ' ' : c;
    }
    if (out.size() > maxFailureReasonBytes) {
        out.resize(maxFailureReasonBytes - 3);
        out += "...";
    }
    return out;
}

} // namespace

std::string failureReasons(const HttpFetcher& fetcher, const char* url, const FeedFetch& fetched) {
    if (fetched.outcome == FEED_STORED || fetched.fetchResult == FETCH_ABORTED)
        return std::string();
    try {
        return diagnosedReasons(fetcher, url, fetched);
    } catch (const std::bad_alloc&) {
        return std::string();
    }
}
