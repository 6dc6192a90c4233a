// bench_feeds.h — generated feeds for the display list and painting benchmarks, and generated
// RSS 2.0 documents for those that read or serve them.
#pragma once

#include <cstddef>
#include <string>

// `feeds` enabled feeds of `items` items each, every item shown (maxItems = items), each with
// a title, a link and a description of two sentences. Takes the feed lock; does not rebuild.
void fillFeedList(int feeds, int items);
// As many items as fit into `size` bytes, about 1.5 KB an item with UTF-8 titles and escaped HTML
// descriptions, numbered from `first` on (their links follow the numbers); declared in `encoding`.
std::string rssDocument(size_t size, const char* encoding, int first = 1);
