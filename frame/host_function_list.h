// host_function_list.h — the shell's functions, one line each: name, result, parameters. The
// function types, the plugin's table and its look-up, the development host's exports and the
// test of their names are all generated from this list, so they cannot disagree.
#pragma once

// X(name, result, (parameters)); all plain C calls with 8-bit strings, in the order looked up.
#define HOST_FUNCTION_LIST(X)                                                                                  \
    X(GetBBWnd, HWND, ())                                                                                      \
    X(ReadInt, int, (const char* path, const char* key, int defaultValue))                                     \
    X(ReadBool, bool, (const char* path, const char* key, bool defaultValue))                                  \
    X(ReadColor, COLORREF, (const char* path, const char* key, const char* defaultColor))                      \
    X(ReadString, const char*, (const char* path, const char* key, const char* defaultText))                   \
    X(WriteInt, void, (const char* path, const char* key, int value))                                          \
    X(WriteBool, void, (const char* path, const char* key, bool value))                                        \
    X(WriteString, void, (const char* path, const char* key, const char* value))                               \
    X(GetSettingPtr, StyleElement*, (int styleIndex))                                                          \
    X(CreateStyleFont, HFONT, (StyleElement * element))                                                        \
    X(MakeStyleGradient, void, (HDC dc, RECT* rect, StyleElement* element, bool bordered))                     \
    X(MakeNamedMenu, HostMenu*, (const char* title, const char* menuId, bool popup))                           \
    X(MakeMenuItem, HostMenuItem*, (HostMenu * menu, const char* title, const char* command, bool checked))    \
    X(MakeMenuItemInt, HostMenuItem*,                                                                          \
      (HostMenu * menu, const char* title, const char* command, int value, int minimum, int maximum))          \
    X(MakeMenuItemString, HostMenuItem*,                                                                       \
      (HostMenu * menu, const char* title, const char* command, const char* currentText))                      \
    X(MakeMenuNOP, HostMenuItem*, (HostMenu * menu, const char* title))                                        \
    X(MakeSubmenu, HostMenuItem*, (HostMenu * parent, HostMenu* child, const char* title))                     \
    X(ShowMenu, void, (HostMenu * menu))                                                                       \
    X(MakeSticky, void, (HWND window))                                                                         \
    X(GetBlackboxEditor, void, (char* editorPath)) /* a 260-byte buffer */                                     \
    X(BBExecute, BOOL,                                                                                         \
      (HWND owner, const char* verb, const char* file, const char* arguments, const char* directory,           \
       int showCommand, bool noErrorMessages))
