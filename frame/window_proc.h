// window_proc.h — the plugin window's procedure: the content sees each message first, the
// frame handles the rest.
#pragma once

#include <windows.h>

LRESULT CALLBACK pluginWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
