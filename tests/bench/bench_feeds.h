// bench_feeds.h — fills the plugin's feed list with generated feeds for the display list and
// painting benchmarks.
#pragma once

// `feeds` enabled feeds of `items` items each, every item shown (maxItems = items), each with
// a title, a link and a description of two sentences. Takes the feed lock; does not rebuild.
void fillFeedList(int feeds, int items);
