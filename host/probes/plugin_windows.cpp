// plugin_windows.cpp — finds a plugin's other windows among the process's top-level windows.
#include "host/probes/plugin_windows.h"

#include <cstring>

namespace devhost {
namespace {

// Walks the top-level windows and keeps those of this process whose module is neither the
// executable nor a system DLL, apart from the plugin window itself. A Search on the caller's stack
// carries the excluded window in and the matches out through the callback's LPARAM, so each query
// starts afresh.
struct Search {
    HWND pluginWindow;
    std::vector<OtherWindow> found;
};

bool madeByPlugin(HWND window) {
    HMODULE module = reinterpret_cast<HMODULE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
    if (!module || module == GetModuleHandleA(nullptr))
        return false;
    char path[MAX_PATH] = {}, system[MAX_PATH] = {};
    if (!GetModuleFileNameA(module, path, sizeof path) || !GetSystemDirectoryA(system, sizeof system))
        return false;
    // Compares path prefixes without regard to case: C:\Windows\System32\comctl32.dll starts with
    // the system directory, so its windows are rejected.
    return _strnicmp(path, system, std::strlen(system)) != 0;
}

BOOL CALLBACK collect(HWND window, LPARAM lp) {
    Search& search = *reinterpret_cast<Search*>(lp);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // TRUE skips just this window; FALSE would end the enumeration.
    if (window == search.pluginWindow || process != GetCurrentProcessId() || !madeByPlugin(window))
        return TRUE;
    OtherWindow other;
    other.window = window;
    char text[4096] = {};
    GetClassNameA(window, text, sizeof text);
    other.className = text;
    // Keeps the class name from passing as the title if GetWindowTextA writes nothing.
    text[0] = '\0';
    GetWindowTextA(window, text, sizeof text);
    other.text = text;
    GetWindowRect(window, &other.rect);
    other.visible = IsWindowVisible(window) != FALSE;
    search.found.push_back(other);
    return TRUE;
}

} // namespace

std::vector<OtherWindow> otherPluginWindows(HWND pluginWindow) {
    Search search = {pluginWindow, {}};
    EnumWindows(collect, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Takes the first visible match in enumeration order, or null when there is none.
HWND visibleOtherWindow(HWND pluginWindow) {
    for (const OtherWindow& other : otherPluginWindows(pluginWindow)) {
        if (other.visible)
            return other.window;
    }
    return nullptr;
}

} // namespace devhost
