// list_navigation.h — the list view's arithmetic as functions of plain values: the areas of a
// window, where a key or the wheel moves the selection and the first visible line, and which
// line a point hits. Nothing here reads a window, a setting or the keyboard.
#pragma once

#include "view/feed_settings_record.h"

#include <windows.h>

#include <cstdint>

// Sizes, margins, indices and steps are any 32-bit values: their sums and products are taken in
// 64 bits, where they cannot overflow, and brought back to 32 bits only through this.
int32_t saturated(int64_t value);
// The settings read keeps the line height at 1 or more; a record not yet read has 0.
int64_t usableLineHeight(int32_t lineHeight);

struct ListAreas {
    int32_t listAreaWidth;
    int32_t listAreaHeight;
    int32_t textAreaWidth;
    int32_t textAreaHeight;
};

// The list area is the window less its margins, the text area the list area less its padding;
// any 32-bit sizes give sizes within 32 bits (saturated).
ListAreas layoutListAreas(int32_t windowWidth, int32_t windowHeight, const FeedMargins& margin, const RECT& padding);

struct ListPosition {
    int32_t selectedIndex; // -1: no selection
    int32_t topIndex;
};

// What the moves need to know of the list. A line height of 0 or less counts as 1.
struct ListExtent {
    int32_t lineCount;
    int32_t lineHeight;
    int32_t textAreaHeight;
};

// The rows drawn whole in the text area; one (cut) when it is lower than a line, so that a small
// window still shows something.
int32_t wholeRows(const ListExtent& extent);
// The largest first visible line: the one that leaves the last line on the bottom row.
int32_t lastTopIndex(const ListExtent& extent);

// The margins the list is laid out with: a title bar pushes the list's top below itself.
FeedMargins listMargins(const FeedMargins& margin, bool showTitlebar, int32_t titleBarHeight);

// True for the keys that move the selection (Enter too, which selects as it opens).
bool isNavigationKey(WPARAM key);
// Where a navigation key leaves the selection and the first visible line: both within the list
// (0 when it is empty), the selection in view, the view never scrolled past the last line. With
// Ctrl, Up and Down scroll instead: by one line while the selection stays in view, and with no
// selection by one line, leaving none.
ListPosition positionAfterKey(ListPosition from, WPARAM key, bool controlHeld, const ListExtent& extent);
// The first visible line after a wheel turn of delta: up by scrollSpeed lines for a positive
// delta, down for any other, between 0 and lastTopIndex.
int32_t topAfterWheel(int32_t topIndex, short delta, int32_t scrollSpeed, const ListExtent& extent);

// Where the list sits in the window, for hit testing.
struct ListPlacement {
    int32_t windowWidth;
    int32_t windowHeight;
    FeedMargins margin;
    RECT padding;
};

// The line under a point in window coordinates, or -1: only points strictly inside the text
// area, on a row that is drawn and on an existing line hit one.
int32_t lineAtPoint(int32_t x, int32_t y, const ListPlacement& placement, int32_t lineHeight, int32_t topIndex,
                    int32_t lineCount);
