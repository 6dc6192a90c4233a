// bench_documents.h — the generated RSS 2.0 documents that skimlet-bench reads, in portable C++ so
// that the native TinyXML timing reads the very same bytes.
#pragma once

#include <cstddef>
#include <string>

// As many items as fit into `size` bytes (about 1.5 KB an item: UTF-8 titles, escaped HTML
// descriptions), numbered from `first` on (their links follow the numbers), declared in `encoding`.
std::string rssDocument(size_t size, const char* encoding, int first = 1);
