// plugin_copy.h — a private copy of the test plugin in its own temporary directory, loaded
// into the test program: every copy has fresh globals and its own settings file.
#pragma once

#include <windows.h>

#include <string>

#include "test_probe.h"
#include "tests/support/wine_path.h"

// The built test plugin as a Windows path (Wine sees the build tree through drive Z:).
std::string builtPluginPath();

class PluginCopy {
public:
    // Copies the plugin as fileName (e.g. "Skimlet.beta.dll") into a new directory; load() loads it.
    explicit PluginCopy(const std::string& fileName = "Skimlet.dll");
    ~PluginCopy();
    PluginCopy(const PluginCopy&) = delete;
    PluginCopy& operator=(const PluginCopy&) = delete;

    bool load();
    HMODULE module() const { return library.get(); }
    const TestPluginProbe& probe() const { return *probeTable; }
    TestContentRecord& record() const { return *probeTable->record; }
    PluginFrameState& frame() const { return *probeTable->frameState(); }
    FARPROC function(const char* name) const { return GetProcAddress(library.get(), name); }

    const std::string& directory() const { return dir; } // with its trailing backslash
    const std::string& dllPath() const { return dll; }
    std::string settingsPath() const; // the .rc beside the copy
    void writeSettings(const std::string& text) const;
    std::string readSettings() const;

private:
    std::string dir;
    std::string dll;
    Module library;
    const TestPluginProbe* probeTable = nullptr;
};
