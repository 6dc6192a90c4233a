// host_exports.h — the host functions, exported from the program under their plain names so
// that a plugin finds them with GetProcAddress on the program's module.
#pragma once

#include "frame/host_interface.h"

// These declarations form the binary interface between the host program and the plugins it loads.
// Each function has C linkage and is exported, so its symbol carries no C++ parameter information
// and can be looked up by name at run time. A plugin that does so casts the address to its own
// function type, so a changed parameter list or return type still links and goes wrong only when
// called.
#define DEVHOST_EXPORT __declspec(dllexport)

extern "C" {
DEVHOST_EXPORT HWND GetBBWnd();
DEVHOST_EXPORT int ReadInt(const char* path, const char* key, int defaultValue);
DEVHOST_EXPORT bool ReadBool(const char* path, const char* key, bool defaultValue);
DEVHOST_EXPORT COLORREF ReadColor(const char* path, const char* key, const char* defaultColor);
DEVHOST_EXPORT const char* ReadString(const char* path, const char* key, const char* defaultText);
DEVHOST_EXPORT void WriteInt(const char* path, const char* key, int value);
DEVHOST_EXPORT void WriteBool(const char* path, const char* key, bool value);
DEVHOST_EXPORT void WriteString(const char* path, const char* key, const char* value);
// Styles count from 1 to 6; for -1 the answer depends on RuntimeOptions::elementForNoStyle.
DEVHOST_EXPORT StyleElement* GetSettingPtr(int styleIndex);
DEVHOST_EXPORT HFONT CreateStyleFont(StyleElement* element);
DEVHOST_EXPORT void MakeStyleGradient(HDC dc, RECT* rect, StyleElement* element, bool bordered);
// Menus stay with the host, which frees them in stopRuntime, so a plugin must not use one after
// that.
DEVHOST_EXPORT HostMenu* MakeNamedMenu(const char* title, const char* menuId, bool popup);
DEVHOST_EXPORT HostMenuItem* MakeMenuItem(HostMenu* menu, const char* title, const char* command, bool checked);
DEVHOST_EXPORT HostMenuItem* MakeMenuItemInt(HostMenu* menu, const char* title, const char* command, int value,
                                             int minimum, int maximum);
DEVHOST_EXPORT HostMenuItem* MakeMenuItemString(HostMenu* menu, const char* title, const char* command,
                                                const char* currentText);
DEVHOST_EXPORT HostMenuItem* MakeMenuNOP(HostMenu* menu, const char* title);
DEVHOST_EXPORT HostMenuItem* MakeSubmenu(HostMenu* parent, HostMenu* child, const char* title);
DEVHOST_EXPORT void ShowMenu(HostMenu* menu);
DEVHOST_EXPORT void MakeSticky(HWND window);
DEVHOST_EXPORT void GetBlackboxEditor(char* editorPath);
DEVHOST_EXPORT BOOL BBExecute(HWND owner, const char* verb, const char* file, const char* arguments,
                              const char* directory, int showCommand, bool noErrorMessages);
}
