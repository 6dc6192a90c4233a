// plugin_windows.h — the plugin's other windows: the top-level windows of this process that a
// plugin made besides its plugin window (a tip, a box), found by the module that owns their
// instance: neither the host program nor a library of the system directory.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace devhost {

struct OtherWindow {
    HWND window;
    std::string className;
    std::string text; // the window's text, which a tip sets to what it shows
    RECT rect;        // on the screen
    bool visible;
};

// In z-order, topmost first; pluginWindow itself is left out.
std::vector<OtherWindow> otherPluginWindows(HWND pluginWindow);
// The first visible one, or null.
HWND visibleOtherWindow(HWND pluginWindow);

} // namespace devhost
