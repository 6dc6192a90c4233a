// entry_points.h — the five functions the host calls, and the start they share.
#pragma once

#include <windows.h>

extern "C" {
__declspec(dllexport) int beginPlugin(HINSTANCE instance);
__declspec(dllexport) int beginSlitPlugin(HINSTANCE instance, HWND slit);
__declspec(dllexport) int beginPluginEx(HINSTANCE instance, HWND slit);
__declspec(dllexport) int endPlugin(HINSTANCE instance);
__declspec(dllexport) const char* pluginInfo(int id);
}

// The start sequence. With dockOffer set, the first settings read docks the window in it
// when "inSlit" is on; otherwise the docking already held in slitWindow stands.
bool createPluginWindow(HINSTANCE instance, HWND dockOffer);
