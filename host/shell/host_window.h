// host_window.h — the host's own windows, each of a class of its own: registered with the
// window and unregistered when it goes.
#pragma once

#include <windows.h>

namespace devhost {

struct HostWindow {
    const char* className;
    WNDPROC procedure;
    int backgroundBrush; // a stock brush, or -1 for none
    DWORD exStyle;
    const char* title;
    DWORD style;
    int width, height;
};

// Registers the class and makes the window at the screen's origin; null on failure, with the
// class unregistered again.
HWND createHostWindow(HINSTANCE instance, const HostWindow& wanted);
// Destroys the window, if any, and unregisters its class.
void destroyHostWindow(HWND window, const char* className);

} // namespace devhost
