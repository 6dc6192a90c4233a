// display_list.h — the flat list of lines the window draws: for every enabled feed a header
// line followed by its first items. Lines borrow the feeds' texts and are rebuilt after every
// change to the feeds; hold the feed lock while reading them.
#pragma once

#include <cstdint>

struct DisplayLine {
    const char* title;
    const char* link;
    const char* description;
    bool isHeader;
};

// Refills the list from the feed list and requests a redraw; takes the feed lock.
void rebuildDisplayList();
int32_t displayLineCount();
const DisplayLine& displayLineAt(int32_t index);
// Frees the list's storage, at unload.
void releaseDisplayList();
