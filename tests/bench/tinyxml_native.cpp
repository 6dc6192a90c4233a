// tinyxml_native.cpp — TinyXML's parse of skimlet-bench's documents, built natively on the build
// machine (scripts/bench-native.sh): the figure that TinyXML under Wine is compared with.
#include "bench_documents.h"

#include <tinyxml.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// The median of at least 5 runs and about half a second, as skimlet-bench takes it.
template <class Step> double medianMs(Step step) {
    std::vector<double> samples;
    double total = 0;
    while (samples.size() < 5 || total < 500.0) {
        const auto start = std::chrono::steady_clock::now();
        step();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        samples.push_back(ms);
        total += ms;
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

} // namespace

int main() {
    const struct {
        const char* label;
        size_t size;
    } cases[] = {{"10 KB", 10 * 1024}, {"200 KB", 200 * 1024}, {"2 MB", 2 * 1024 * 1024}};
    for (const auto& c : cases) {
        const std::string document = rssDocument(c.size, "UTF-8");
        const double ms = medianMs([&] {
            TiXmlDocument parsed;
            parsed.Parse(document.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
        });
        std::printf("native tinyxml %s: %.2f ms/doc, %.1f MB/s (parsed and deleted)\n", c.label, ms,
                    static_cast<double>(document.size()) / (1024.0 * 1024.0) / (ms / 1000.0));
    }
    return 0;
}
