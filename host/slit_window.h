// slit_window.h — the host's slit: a window that docks plugin windows inside itself.
#pragma once

#include "host/host_runtime.h"

namespace devhost {

HWND createSlitWindow(HINSTANCE instance); // null on failure
void destroySlitWindow();
HWND slitHandle();
const std::vector<SlitRecord>& slitMessages();
bool slitHolds(HWND window);

} // namespace devhost
