// list_painting.h — draws the feed lines into any device context from the inputs handed in: the
// lines, the view's place in them, the settings and the drawing objects. It reads no state of
// its own but a scratch row, so a paint can be checked in a memory DC without the plugin window.
#pragma once

#include <windows.h>

#include "engine/display_list.h"
#include "view/feed_settings_record.h"
#include "view/list_view.h"

#include <cstdint>

struct ListFonts {
    HFONT regular;        // the frame's font; a variant that could not be made falls back to it
    HFONT bold;           // headers
    HFONT underlined;     // the hovered line when it opens a link
    HFONT boldUnderlined; // the same for a header
};

struct ListPicture {
    const DisplayLine* lines; // the caller holds the feed lock while they are painted
    int32_t lineCount;
    const ListViewState* view;
    const FeedSettings* settings;
    int32_t underlinedIndex; // the hovered line when it opens a link, else -1
    int32_t windowWidth;     // the title bar's width
    const char* title;       // shown in the title bar
    HBRUSH colorKey;         // while colour-key transparency is on, else null
    ListFonts fonts;
    HPEN separatorPen;       // the line under each header
};

// The title bar, if shown, then the list area within the margins, drawn off-screen and copied to
// dc at once. Without a list style the list lies on what dc already shows there; the lines take
// dc's text colour unless a style gives them their own.
void paintList(HDC dc, const ListPicture& picture);

// Lets go of the scratch row, at shutdown.
void releaseListPainting();
