// host_interface.h — what the shell offers a plugin: its functions, imported by name from the
// program that loaded the plugin, its message numbers and its style elements. The development
// host exports exactly these functions, so one unchanged plugin library runs in either host.
#pragma once

#include "host_function_list.h"

#include <windows.h>

// Host messages; the numbers are the shell's.
enum : UINT {
    HOST_MSG_REGISTER = 10001,    // to the host window: plugin window, zero-terminated message list
    HOST_MSG_RECONFIGURE = 10103, // from the host: style or configuration changed
    HOST_MSG_BROADCAST = 10901,   // both ways: 0, command text
    SLIT_MSG_ADD = 11001,         // to the slit window: 0, plugin window
    SLIT_MSG_REMOVE = 11002,      // to the slit window: 0, plugin window
    SLIT_MSG_UPDATE = 11003,      // to the slit window: 0, plugin window, after a move or resize
};

// Gradient kinds of a style element's background.
enum StyleGradient : int {
    STYLE_SOLID = 0,
    STYLE_VERTICAL = 1,   // color at the top, colorTo at the bottom
    STYLE_HORIZONTAL = 2, // color at the left, colorTo at the right
};

// The shell's style elements by name, in the order of their indexes, which count from 1
// (GetSettingPtr): settings name them in any letter case, style files write them before their
// fields ("toolbar.color: ...").
constexpr const char* STYLE_ELEMENT_NAMES[] = {"toolbar", "button", "buttonpressed", "label", "windowlabel", "clock"};
constexpr int STYLE_ELEMENT_COUNT = static_cast<int>(sizeof STYLE_ELEMENT_NAMES / sizeof STYLE_ELEMENT_NAMES[0]);

// One element of the shell's current style, owned by the host. The plugin passes it on to the
// host's drawing functions and reads only its text colour.
struct StyleElement {
    COLORREF color;
    COLORREF colorTo;
    COLORREF textColor;
    int gradient; // a StyleGradient
    char fontFace[32];
    int fontHeight; // pixels, cell height
};

// Menus are the host's; the plugin holds them only between building and showing.
struct HostMenu;
struct HostMenuItem;

// The type of each host function, GetBBWndFn and so on.
#define HOST_FUNCTION_TYPE(name, result, parameters) typedef result(*name##Fn) parameters;
extern "C" {
HOST_FUNCTION_LIST(HOST_FUNCTION_TYPE)
}
#undef HOST_FUNCTION_TYPE
