// feed_store.h — the plugin's feeds and the display lines shown for them, both guarded by the
// feed lock: the window thread reads and changes them, the update worker changes the feeds.
#pragma once

#include "engine/display_list.h"
#include "engine/feed_model.h"

#include <cstdint>

// Empty at load; filled by every settings read.
FeedList& feedList();

// Refills the lines from the feed list and posts a redraw; the caller holds the feed lock.
void rebuildDisplayList();
// Refills the lines alone, for a caller that has the redraw posted once it has let the lock go.
void refillDisplayList();
const DisplayList& displayLines();
int32_t displayLineCount();
const DisplayLine& displayLineAt(int32_t index);
