// frame_state.h — the records and globals through which the frame shares its state with the
// content. Every field is written on the host's thread, by the frame alone; `surface` only by the
// surface code.
// The records own the drawing objects they hold; endPlugin empties them in the order GDI needs.
#pragma once

#include <windows.h>

#include "kit/owners.h"

#include "host_interface.h"

enum { FRAME_PATH_SIZE = 260 };

struct HostState {
    HWND hostWindow; // from GetBBWnd at start; target of host messages
    GdiObject<HFONT> font; // made by every base settings read
};

struct PluginFrameState {
    HINSTANCE instance;
    HWND window;    // set when creation returns
    GdiObject<HBITMAP> surface; // cached composed picture, or null
    bool inSlit;
    int x;
    int y;
    int width;
    int height;
    char pluginDirectory[FRAME_PATH_SIZE]; // with its trailing backslash
    char settingsPath[FRAME_PATH_SIZE];
    bool alphaEnabled;
    bool sctEnabled;
    int alphaValue;
    COLORREF sctColor;
    bool alwaysOnTop;
    bool pluginToggle;
    int windowStyleIndex; // -1 when "style.window" names no style
    StyleElement* windowStyle;
};

// What the content and the frame's readers see: the host's font and window, the plugin window
// with its instance, size and transparency.
const HostState& hostView();
const PluginFrameState& frameView();
// For the frame's own writers: its start and stop, the base settings read, the window's moves
// and the surface.
HostState* hostState();
PluginFrameState* frameState();

// The solid brush in sctColor, made while sctEnabled is read as on.
GdiObject<HBRUSH>& colorKeyBrush();

// The slit's window while docked, null while free-standing: the frame's one test for docking.
HWND slitWindow();
void setSlitWindow(HWND slit);
