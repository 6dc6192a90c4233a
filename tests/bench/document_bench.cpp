// document_bench.cpp — reading generated RSS 2.0 documents as the update worker does: time per
// document, the heap the tree needs at its peak, the read against TinyXML's parse of the same
// bytes, and the shares of the nesting guard and of the UTF-8 conversion.
#include "bench_sections.h"

#include "bench_documents.h"
#include "bench_measure.h"
#include "tests/support/heap_counter.h"

#include "engine/feed_document_reader.h"
#include "engine/feed_model.h"
#include "engine/xml_guard.h"

#include <tinyxml.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct ReadFigures {
    bool stored;
    Timing timing;
};

// TinyXML alone on the same bytes, the reference for the read: a document parsed and deleted, as
// the read deletes its tree too.
void parseAlone(const std::string& document) {
    TiXmlDocument parsed;
    parsed.Parse(document.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
}

// Parse alone is timed too, apart, to show what deleting the tree adds.
void printTinyXml(const char* label, const std::string& document, const Timing& read, const Timing& alone) {
    auto parsed = std::make_unique<TiXmlDocument>();
    const Timing parse = timeRuns([&] { parsed->Parse(document.c_str(), nullptr, TIXML_DEFAULT_ENCODING); },
                                  [&] { parsed = std::make_unique<TiXmlDocument>(); });
    std::printf("tinyxml %s: %.2f ms/doc, %.1f MB/s, Parse alone %.2f ms | read/TinyXML %.2f, best %.2f | best %.2f ms "
                "of %d\n",
                label, alone.medianMs, throughput(static_cast<double>(document.size()), alone.medianMs),
                parse.medianMs, alone.medianMs > 0 ? read.medianMs / alone.medianMs : 0.0,
                alone.bestMs > 0 ? read.bestMs / alone.bestMs : 0.0, alone.bestMs, alone.runs);
}

// One untimed read for the memory figures, then the read and TinyXML alone timed in turns; prints
// a line for each.
ReadFigures readDocument(const char* label, const std::string& document) {
    Feed feed("Bench", "http://127.0.0.180/feed.xml", true);
    const size_t pagefileBefore = pagefileUsage();
    restartHeapPeak();
    const HeapCount before = heapCount();
    const bool stored = readFeedDocument(feed, document.c_str()) == DOC_STORED;
    const HeapCount after = heapCount();
    const size_t pagefileAfter = pagefileUsage();
    if (!stored) {
        std::printf("read %s: the document was not stored\n", label);
        return {false, {}};
    }
    const int items = feed.itemCount();
    feed.clearItems();

    const TimingPair timings = timeInTurns([&] { readFeedDocument(feed, document.c_str()); },
                                           [&] { feed.clearItems(); }, [&] { parseAlone(document); });
    const Timing& timing = timings.first;
    const double size = static_cast<double>(document.size());
    const double peak = static_cast<double>(after.peakBytes - before.liveBytes);
    std::printf("read %s: %.2f ms/doc, %.1f MB/s | heap peak +%.2f MB (%.1fx the document), %ld allocations | "
                "kept +%.2f MB heap, %+.2f MB pagefile, %d items | best %.2f ms of %d\n",
                label, timing.medianMs, throughput(size, timing.medianMs), megabytes(peak), peak / size,
                after.allocations - before.allocations, megabytes(static_cast<double>(after.liveBytes - before.liveBytes)),
                megabytes(static_cast<double>(pagefileAfter) - static_cast<double>(pagefileBefore)), items,
                timing.bestMs, timing.runs);
    printTinyXml(label, document, timing, timings.second);
    return {true, timing};
}

// The reader has stored this document, so the guard accepts it: only its time is of interest.
void timeGuard(const char* label, const std::string& document, const Timing& read) {
    const Timing timing = timeRuns([&] { xmlWithinLimits(document.c_str(), {maxDocumentNesting, maxElementAttributes, maxDocumentNodes}); });
    std::printf("guard %s: %.3f ms, %.1f MB/s, %.0f%% of the read | best %.3f ms of %d\n", label, timing.medianMs,
                throughput(static_cast<double>(document.size()), timing.medianMs),
                read.medianMs > 0 ? 100.0 * timing.medianMs / read.medianMs : 0.0, timing.bestMs, timing.runs);
}

// utf8ToAnsi alone over the texts the reader converts: the channel's and every item's title and
// description. Declared ISO-8859-1, the document is stored with its UTF-8 bytes unconverted.
bool timeConversion(const char* label, size_t size, const Timing& read) {
    Feed feed("Bench", "", true);
    if (readFeedDocument(feed, rssDocument(size, "ISO-8859-1").c_str()) != DOC_STORED) {
        std::printf("conversion %s: the document was not stored\n", label);
        return false;
    }
    size_t bytes = std::strlen(feed.title()) + std::strlen(feed.description());
    for (int32_t i = 0; i < feed.itemCount(); ++i)
        bytes += std::strlen(feed.itemAt(i).title.get()) + std::strlen(feed.itemAt(i).description.get());
    const Timing timing = timeRuns([&feed] {
        utf8ToAnsi(feed.title());
        utf8ToAnsi(feed.description());
        for (int32_t i = 0; i < feed.itemCount(); ++i) {
            utf8ToAnsi(feed.itemAt(i).title.get());
            utf8ToAnsi(feed.itemAt(i).description.get());
        }
    });
    std::printf("conversion %s: %.3f ms for %d texts of %.2f MB, %.0f%% of the read | best %.3f ms of %d\n", label,
                timing.medianMs, 2 + 2 * feed.itemCount(), megabytes(static_cast<double>(bytes)),
                read.medianMs > 0 ? 100.0 * timing.medianMs / read.medianMs : 0.0, timing.bestMs, timing.runs);
    return true;
}

// What one of the C library's character-class calls costs here; TinyXML, as built here, and the
// nesting guard classify bytes inline instead.
void timeCharacterClass() {
    const std::string text = rssDocument(256 * 1024, "UTF-8");
    int spaces = 0;
    const Timing timing = timeRuns([&] {
        spaces = 0;
        for (char c : text)
            spaces += std::isspace(static_cast<unsigned char>(c)) ? 1 : 0;
    });
    std::printf("C library isspace: %.1f ns a call (%d spaces) | best %.1f ns of %d\n",
                timing.medianMs * 1e6 / static_cast<double>(text.size()), spaces,
                timing.bestMs * 1e6 / static_cast<double>(text.size()), timing.runs);
}

// A body the guard refuses: one element with 40,000 attributes, which TinyXML would take seconds over.
void timeRefusal() {
    std::string body = "<rss><channel><item";
    for (int i = 0; i < 40000; ++i)
        body += " a" + std::to_string(i) + "=''";
    body += "/></channel></rss>";
    Feed feed("Bench", "", true);
    const Timing timing = timeRuns([&] { readFeedDocument(feed, body.c_str()); });
    std::printf("refusal of one element with 40,000 attributes (%.2f MB): %.3f ms | best %.3f ms of %d\n",
                megabytes(static_cast<double>(body.size())), timing.medianMs, timing.bestMs, timing.runs);
}

} // namespace

bool benchDocumentReading() {
    std::printf("\nReading documents: readFeedDocument on generated RSS 2.0, about 1.5 KB an item, and on 1,000 "
                "items of long escaped HTML dense with accents\n");
    const size_t largestSize = 2 * 1024 * 1024;
    const struct {
        const char* label;
        std::string document;
    } cases[] = {
        {"10 KB", rssDocument(10 * 1024, "UTF-8")},
        {"200 KB", rssDocument(200 * 1024, "UTF-8")},
        {"2 MB", rssDocument(largestSize, "UTF-8")},
        {"1,000 long HTML items", longHtmlDocument()},
    };
    bool ok = true;
    Timing largest = {};
    for (const auto& c : cases) {
        const ReadFigures figures = readDocument(c.label, c.document);
        ok = ok && figures.stored;
        if (figures.stored)
            timeGuard(c.label, c.document, figures.timing);
        if (&c == &cases[2])
            largest = figures.timing;
    }
    ok = timeConversion("2 MB", largestSize, largest) && ok;
    timeCharacterClass();
    timeRefusal();
    return ok;
}
