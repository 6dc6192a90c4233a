// document_native.cpp — TinyXML's parse and the plugin's reader on skimlet-bench's documents,
// built natively on the build machine (scripts/bench-native.sh): TinyXML here is the figure that
// TinyXML under Wine is compared with, and the reader beside it shows what the reader adds
// without Wine in between.
#include "bench_documents.h"

#include "engine/feed_document_reader.h"
#include "engine/feed_model.h"
#include "engine/xml_guard.h"

#include <tinyxml.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

struct Samples {
    std::vector<double> ms;
    double total = 0;

    template <class Step> void run(Step step) {
        const auto start = std::chrono::steady_clock::now();
        step();
        const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ms.push_back(took);
        total += took;
    }
    double median() {
        std::sort(ms.begin(), ms.end());
        return ms[ms.size() / 2];
    }
};

// At least 9 runs of each and about a second, taken in turns, so that a change of the machine's
// load weighs on all of them alike; medians.
struct Figures {
    double tinyxml, read, guard;
};

Figures measure(const std::string& document) {
    Samples tinyxml, read, guard;
    Feed feed("Bench", "http://127.0.0.180/feed.xml", true);
    while (tinyxml.ms.size() < 9 || tinyxml.total + read.total + guard.total < 1000.0) {
        tinyxml.run([&] {
            TiXmlDocument parsed;
            parsed.Parse(document.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
        });
        read.run([&] { readFeedDocument(feed, document.c_str()); });
        feed.clearItems();
        guard.run([&] { xmlWithinLimits(document.c_str(), documentLimits); });
    }
    return {tinyxml.median(), read.median(), guard.median()};
}

double throughput(size_t bytes, double ms) {
    return ms > 0 ? static_cast<double>(bytes) / (1024.0 * 1024.0) / (ms / 1000.0) : 0.0;
}

} // namespace

int main() {
    const struct {
        const char* label;
        std::string document;
    } cases[] = {
        {"10 KB", rssDocument(10 * 1024, "UTF-8")},
        {"200 KB", rssDocument(200 * 1024, "UTF-8")},
        {"2 MB", rssDocument(2 * 1024 * 1024, "UTF-8")},
        {"1,000 long HTML items", longHtmlDocument()},
    };
    for (const auto& c : cases) {
        Feed feed("Bench", "", true);
        if (readFeedDocument(feed, c.document.c_str()) != DOC_STORED) {
            std::printf("native read %s: the document was not stored\n", c.label);
            return 1;
        }
        const Figures figures = measure(c.document);
        std::printf("native tinyxml %s (%.2f MB): %.2f ms/doc, %.1f MB/s (parsed and deleted)\n", c.label,
                    static_cast<double>(c.document.size()) / (1024.0 * 1024.0), figures.tinyxml,
                    throughput(c.document.size(), figures.tinyxml));
        std::printf("native read %s: %.2f ms/doc, %.1f MB/s, %d items | read/TinyXML %.2f | guard %.3f ms, %.0f%% of "
                    "the read\n",
                    c.label, figures.read, throughput(c.document.size(), figures.read), feed.itemCount(),
                    figures.tinyxml > 0 ? figures.read / figures.tinyxml : 0.0, figures.guard,
                    figures.read > 0 ? 100.0 * figures.guard / figures.read : 0.0);
    }
    return 0;
}
