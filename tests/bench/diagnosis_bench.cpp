// diagnosis_bench.cpp — the diagnosis the update worker runs after a failed download, on the
// largest answers the fetcher keeps: an 8 MB answer whose header block never ends, and a 404
// with an 8 MB page. It has no abort to look at, so its time is what a stop may wait for it.
#include "bench_sections.h"

#include "bench_measure.h"

#include "engine/feed_diagnosis.h"

#include <cstdio>
#include <string>

namespace {

void timeDiagnosis(const char* label, const std::string& response, int32_t fetchResult, FeedOutcome outcome) {
    DiagnosisInput input;
    input.url = "http://127.0.0.180/feed.xml";
    input.fetchResult = fetchResult;
    input.response = response.c_str();
    input.responseSize = response.size();
    const size_t blankLine = response.find("\r\n\r\n");
    input.body = blankLine == std::string::npos ? "" : response.c_str() + blankLine + 4;
    input.bodySize = blankLine == std::string::npos ? 0 : response.size() - blankLine - 4;
    input.outcome = outcome;
    size_t findings = 0;
    const Timing timing = timeRuns([&] { findings = diagnoseFeed(input).findings.size(); });
    std::printf("diagnosis of %s: %.2f ms, %u findings | best %.2f ms of %d\n", label, timing.medianMs,
                static_cast<unsigned>(findings), timing.bestMs, timing.runs);
}

} // namespace

bool benchDiagnosis() {
    const size_t size = 8 * 1024 * 1024;
    std::string unended = "HTTP/1.1 200 OK\r\nContent-Type: application/rss+xml\r\nX-Pad: ";
    unended.resize(size, 'p');
    timeDiagnosis("an 8 MB answer without a header end", unended, FETCH_OK, FEED_NO_DATA);
    std::string page = "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\n\r\n<html>";
    page.resize(size, 'h');
    timeDiagnosis("a 404 with an 8 MB page", page, FETCH_OK, FEED_HTTP_STATUS);
    return true;
}
