// hosted_plugin.h — the test plugin running in the development host inside the test program:
// a private copy of the library, the host's windows, and helpers to start, settle and stop.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "host/shell/contract_record.h"
#include "host/host_runtime.h"
#include "host/probes/layered_capture.h"
#include "plugin_copy.h"

class HostedPlugin : public ::testing::Test {
protected:
    explicit HostedPlugin(const std::string& fileName = "Skimlet.dll");
    void SetUp() override;
    void TearDown() override;

public:
    // The start function's answer; 0 is success.
    int start(devhost::StartMode mode = devhost::StartMode::Ex);
    // endPlugin's answer.
    int stop();
    // Dispatches everything waiting, paints included.
    void settle();
    // Broadcasts through the host as another plugin would, then settles.
    void send(const char* text);

    HWND window() const { return copy.frame().window; }
    TestContentRecord& record() const { return copy.record(); }
    const TestPluginProbe& probe() const { return copy.probe(); }
    PluginFrameState& frame() const { return copy.frame(); }
    std::string log() const { return probe().log(); }
    LONG exStyle() const; // without WS_EX_TOPMOST, which follows alwaysOnTop
    // The host's record of the window's last UpdateLayeredWindow call; calls is 0 before the first.
    devhost::LayeredUpdate layered() const;
    // A pixel of that call's source, as the frame's surface held it; CLR_INVALID outside.
    COLORREF layeredPixel(int x, int y) const;
    bool topmost() const;

    PluginCopy copy;
    devhost::Plugin plugin;
    devhost::RuntimeOptions hostOptions; // taken by SetUp
};

// Whether this thread still has a window of the plugin's class (other test programs may
// have theirs on the same display).
bool threadHasPluginWindow();

// Calls a plugin export by name: the tests reach the entry points as a host does.
template <class Fn> Fn pluginExport(const PluginCopy& copy, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(copy.function(name)));
}
