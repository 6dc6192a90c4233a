// hosted_plugin.cpp — sets the development host up around a fresh copy of the test plugin.
#include "hosted_plugin.h"

#include "plugin_identity.h"

#include "host/probes/window_picture.h"

// Runs the test plugin inside the development host for one test at a time. SetUp starts the
// runtime, loads the private copy into the process and then has the host load the same path;
// TearDown unloads the plugin before it stops the runtime. The helpers that start, stop or
// broadcast end in settle, so a test looks at the window after its waiting messages and paints
// were handled.
HostedPlugin::HostedPlugin(const std::string& fileName) : copy(fileName) {
    hostOptions.recordMenus = true;
    hostOptions.editorPath = "Z:\\nonexistent\\skimlet-editor.exe"; // recorded, never started
}

void HostedPlugin::SetUp() {
    ASSERT_TRUE(devhost::startRuntime(hostOptions));
    // This load fills the probe table that window() and the other accessors read through, so it
    // has to succeed before the host runs the plugin.
    ASSERT_TRUE(copy.load());
    ASSERT_TRUE(devhost::loadPlugin(plugin, copy.dllPath()));
}

// Every test holds the frame to the host contract: whatever it did, nothing may have broken it.
void HostedPlugin::TearDown() {
    devhost::unloadPlugin(plugin);
    // Checked after the unload, so that a fault during unloading counts too.
    EXPECT_EQ(devhost::contractFaults(), std::vector<std::string>());
    devhost::stopRuntime();
}

int HostedPlugin::start(devhost::StartMode mode) {
    int result = devhost::startPlugin(plugin, mode);
    settle();
    return result;
}

int HostedPlugin::stop() {
    int result = devhost::stopPlugin(plugin);
    settle();
    return result;
}

void HostedPlugin::settle() {
    devhost::pumpMessages();
    // UpdateWindow paints at once if part of the window is invalid; the second pump handles
    // whatever that painting posted.
    if (window())
        UpdateWindow(window());
    devhost::pumpMessages();
}

void HostedPlugin::send(const char* text) {
    devhost::broadcast(text);
    settle();
}

LONG HostedPlugin::exStyle() const {
    return GetWindowLongA(window(), GWL_EXSTYLE) & ~WS_EX_TOPMOST;
}

devhost::LayeredUpdate HostedPlugin::layered() const {
    devhost::LayeredUpdate update;
    devhost::lastLayeredUpdate(window(), update);
    return update;
}

COLORREF HostedPlugin::layeredPixel(int x, int y) const {
    return devhost::pixelColour(layered().picture, x, y);
}

bool HostedPlugin::topmost() const {
    return (GetWindowLongA(window(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

namespace {
BOOL CALLBACK findPluginWindow(HWND window, LPARAM found) {
    char className[32] = "";
    GetClassNameA(window, className, sizeof className);
    if (lstrcmpA(className, SKIMLET_CLASS_NAME) != 0)
        return TRUE;
    *reinterpret_cast<bool*>(found) = true;
    // One match is enough, and FALSE ends the enumeration.
    return FALSE;
}
}

bool threadHasPluginWindow() {
    bool found = false;
    EnumThreadWindows(GetCurrentThreadId(), findPluginWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}
