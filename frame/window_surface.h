// window_surface.h — the off-screen picture of the plugin window and the two ways it reaches
// the screen: painted from the cache, or handed whole to a layered window.
#pragma once

#include <windows.h>

#include "host_interface.h"

// Posted to the window when another thread asks for a redraw; the window thread carries it out.
enum : UINT { FRAME_MSG_REDRAW = WM_APP + 1 };

// Drops the cached surface and shows the window anew. Any thread may call it: off the window
// thread it only posts FRAME_MSG_REDRAW, so the surface is touched on the window thread alone.
void requestRedraw();
// The same, always by posting FRAME_MSG_REDRAW, even on the window thread: for changes made
// under a lock that painting takes too, so that the painting runs after the change is done.
void postRedraw();
// The window thread's answer to FRAME_MSG_REDRAW.
void carryOutPostedRedraw();
// Forgets a posted redraw lost with a destroyed window, so the next window gets its own.
void resetPostedRedraw();

void paintWindow();
// Composes a new surface with dc's help and keeps it in the frame's record; dc holds what it
// held before. False when no surface could be made.
bool composeSurface(HDC dc);
void presentLayered();

// Both skip a null element.
void drawStyleGradient(HDC dc, RECT* rect, StyleElement* element);
void setStyleTextColor(HDC dc, StyleElement* element);

// The background of the window, or of an area of it that has a style of its own: the colour-key
// brush while there is one, else the style's gradient. False when neither is given, so the
// caller fills the area its own way.
bool fillBackground(HDC dc, RECT* area, HBRUSH colorKey, StyleElement* style);
// The colour-key brush while colour-key transparency is on, else null.
HBRUSH colorKeyFill();

// Without a window style the window takes the system's window colours, so that text stays
// readable whatever the style leaves out: the background COLOR_WINDOW, text COLOR_WINDOWTEXT.
COLORREF windowTextColour();
