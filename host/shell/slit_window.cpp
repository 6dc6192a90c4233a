// slit_window.cpp — docking by reparenting: a docked plugin window becomes a child of the slit,
// stacked top to bottom in the order of arrival; the slit fits itself around them.
#include "host/shell/slit_window.h"

#include "frame/host_interface.h"
#include "host/shell/host_window.h"

#include <algorithm>

namespace devhost {
namespace {

// Runs a dock at the right edge of the screen, driven by window messages. Each slit message is
// first recorded, then docks a window, releases it or only refreshes the layout; docking and
// releasing end in layOut too. The window handle, the docked list and the records are shared by
// all functions here, so the slit must be created before messages can arrive, and destroying it
// releases its windows first.
const char* const SLIT_CLASS = "SkimletHostSlit";

HWND slit = nullptr;
std::vector<HWND> docked;
std::vector<SlitRecord> records;

void layOut() {
    docked.erase(std::remove_if(docked.begin(), docked.end(), [](HWND w) { return !IsWindow(w); }),
                 docked.end());
    int width = 0, height = 0;
    for (HWND window : docked) {
        RECT rect;
        GetWindowRect(window, &rect);
        // Positions are relative to the slit, so the height summed so far is the next window's
        // top. Windows of 100x40 and 120x30 land at 0 and 40 and make the slit 120x70; on a
        // 1920x1080 screen it goes to 1800, 505.
        SetWindowPos(window, nullptr, 0, height, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        width = std::max(width, static_cast<int>(rect.right - rect.left));
        height += rect.bottom - rect.top;
    }
    if (docked.empty()) {
        ShowWindow(slit, SW_HIDE);
        return;
    }
    int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    SetWindowPos(slit, HWND_TOPMOST, screenWidth - width, (screenHeight - height) / 2, width, height,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void dock(HWND window) {
    if (!IsWindow(window) || std::find(docked.begin(), docked.end(), window) != docked.end())
        return;
    LONG style = GetWindowLongA(window, GWL_STYLE);
    // The child style must be set before SetParent, which does not change these style bits itself;
    // undock reverses both steps in the opposite order.
    SetWindowLongA(window, GWL_STYLE, (style & ~WS_POPUP) | WS_CHILD);
    SetParent(window, slit);
    docked.push_back(window);
    layOut();
}

void undock(HWND window) {
    auto found = std::find(docked.begin(), docked.end(), window);
    if (found == docked.end())
        return;
    // Erasing comes before the IsWindow test, so a window that is already destroyed leaves the
    // list as well.
    docked.erase(found);
    if (IsWindow(window)) {
        SetParent(window, nullptr);
        LONG style = GetWindowLongA(window, GWL_STYLE);
        SetWindowLongA(window, GWL_STYLE, (style & ~WS_CHILD) | WS_POPUP);
    }
    layOut();
}

// Every slit message is recorded as it arrives, the plugin's window with whether it still exists.
void record(UINT message, HWND plugin) {
    records.push_back({message, plugin, IsWindow(plugin) != FALSE});
}

LRESULT CALLBACK slitProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND plugin = reinterpret_cast<HWND>(lParam);
    switch (message) {
    case SLIT_MSG_ADD:    record(message, plugin); dock(plugin); return 0;
    case SLIT_MSG_REMOVE: record(message, plugin); undock(plugin); return 0;
    case SLIT_MSG_UPDATE: record(message, plugin); layOut(); return 0;
    case WM_CLOSE:        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

HWND createSlitWindow(HINSTANCE instance) {
    slit = createHostWindow(instance, {SLIT_CLASS, slitProc, DKGRAY_BRUSH, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "Slit",
                                       WS_POPUP | WS_CLIPCHILDREN, 1, 1});
    return slit;
}

void destroySlitWindow() {
    if (!slit)
        return;
    // Windows still docked are the plugins'; hand them back before the slit goes.
    while (!docked.empty())
        undock(docked.front());
    destroyHostWindow(slit, SLIT_CLASS);
    slit = nullptr;
    records.clear();
}

HWND slitWindow() { return slit; }

const std::vector<SlitRecord>& slitRecords() { return records; }

// A destroyed window still counts as docked until the next layOut drops it.
bool isDocked(HWND window) { return std::find(docked.begin(), docked.end(), window) != docked.end(); }

} // namespace devhost
