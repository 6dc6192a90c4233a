// host_interface.h — what the shell offers a plugin: its functions, imported by name from the
// program that loaded the plugin, its message numbers and its style elements. The development
// host exports exactly these functions, so one unchanged plugin library runs in either host.
#pragma once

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

// Signatures of the host's functions, all plain C calls with 8-bit strings.
extern "C" {
typedef HWND (*GetBBWndFn)();
typedef int (*ReadIntFn)(const char* path, const char* key, int defaultValue);
typedef bool (*ReadBoolFn)(const char* path, const char* key, bool defaultValue);
typedef COLORREF (*ReadColorFn)(const char* path, const char* key, const char* defaultColor);
typedef const char* (*ReadStringFn)(const char* path, const char* key, const char* defaultText);
typedef void (*WriteIntFn)(const char* path, const char* key, int value);
typedef void (*WriteBoolFn)(const char* path, const char* key, bool value);
typedef void (*WriteStringFn)(const char* path, const char* key, const char* value);
typedef StyleElement* (*GetSettingPtrFn)(int styleIndex);
typedef HFONT (*CreateStyleFontFn)(StyleElement* element);
typedef void (*MakeStyleGradientFn)(HDC dc, RECT* rect, StyleElement* element, bool bordered);
typedef HostMenu* (*MakeNamedMenuFn)(const char* title, const char* menuId, bool popup);
typedef HostMenuItem* (*MakeMenuItemFn)(HostMenu* menu, const char* title, const char* command, bool checked);
typedef HostMenuItem* (*MakeMenuItemIntFn)(HostMenu* menu, const char* title, const char* command, int value,
                                           int minimum, int maximum);
typedef HostMenuItem* (*MakeMenuItemStringFn)(HostMenu* menu, const char* title, const char* command,
                                              const char* currentText);
typedef HostMenuItem* (*MakeMenuNOPFn)(HostMenu* menu, const char* title);
typedef HostMenuItem* (*MakeSubmenuFn)(HostMenu* parent, HostMenu* child, const char* title);
typedef void (*ShowMenuFn)(HostMenu* menu);
typedef void (*MakeStickyFn)(HWND window);
typedef void (*GetBlackboxEditorFn)(char* editorPath); // a 260-byte buffer
typedef BOOL (*BBExecuteFn)(HWND owner, const char* verb, const char* file, const char* arguments,
                            const char* directory, int showCommand, bool noErrorMessages);
}
