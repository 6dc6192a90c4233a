// list_view.h — the feed lines as the user sees and handles them: layout, selection, scrolling,
// opening a line's link and the inputs of their painting.
#pragma once

#include <windows.h>

#include <cstdint>

struct ListViewState {
    int32_t selectedIndex; // -1: no selection
    int32_t topIndex;      // first visible display line
    RECT innerPadding;     // between the list area's edges and the text; fixed
    int32_t listAreaWidth;
    int32_t listAreaHeight;
    int32_t textAreaWidth;
    int32_t textAreaHeight;
};

// Writable from outside for the tests and the paint benchmark alone: they place the selection
// and the scroll position directly and read the layout, where key presses and wheel turns would
// reach a given place only by long sequences that depend on the layout under test. The plugin's
// own code changes the state only through the message hook.
ListViewState& listViewState();

// The drawing objects of the list, made by every settings read from the settings just read and
// the frame font: the pen of the line under each header, in the list's text colour, and the bold
// and underlined fonts of headers and hovered links. Also lays the list out again for its margins.
void replaceListDrawing();
HPEN separatorPen();
// At shutdown: the drawing objects and the tip window.
void releaseListView();

// The line under the pointer, or -1.
int32_t hoveredLine();

// The display line under a point in window coordinates, or -1.
int32_t hitTestLine(int32_t x, int32_t y);
