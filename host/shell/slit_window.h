// slit_window.h — the host's slit: a window that docks plugin windows inside itself.
#pragma once

#include <windows.h>

#include <vector>

namespace devhost {

struct SlitRecord {
    UINT message; // SLIT_MSG_ADD, SLIT_MSG_REMOVE or SLIT_MSG_UPDATE
    HWND window;
    bool windowAlive; // the plugin window still existed when the message arrived
};

HWND createSlitWindow(HINSTANCE instance); // null on failure
void destroySlitWindow();
HWND slitWindow();
const std::vector<SlitRecord>& slitRecords();
bool isDocked(HWND window);

} // namespace devhost
