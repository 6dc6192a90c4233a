// bench_documents.h — the generated RSS 2.0 documents that skimlet-bench reads, in portable C++ so
// that the native timings read the very same bytes.
#pragma once

#include <cstddef>
#include <string>

// As many items as fit into `size` bytes (about 1.5 KB an item: UTF-8 titles, escaped HTML
// descriptions), numbered from `first` on (their links follow the numbers), declared in `encoding`.
std::string rssDocument(size_t size, const char* encoding, int first = 1);

// 1,000 items of about 1.4 KB, declared UTF-8: long descriptions of escaped HTML that are dense
// with non-ASCII letters, quotes and dashes (German and French news text), 1.36 MB in all.
std::string longHtmlDocument();
