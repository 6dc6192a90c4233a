// bench_plugin.h — the plugin inside skimlet-bench beside the development host, as the content's
// tests run it: the style and settings files it reads, the host's runtime, and the plugin
// started in it. The files sit beside this program, whose module the plugin starts from.
#pragma once

#include <windows.h>

#include <string>

// The host's style and the plugin's settings files for one run, removed again at its end.
class PluginFiles {
public:
    PluginFiles();
    ~PluginFiles();
    PluginFiles(const PluginFiles&) = delete;
    PluginFiles& operator=(const PluginFiles&) = delete;

    // The settings are those of a 300x600 window with a title bar and 2 description rows,
    // followed by `feedSettings` ("Skimlet.feedCount: 0\n" for none).
    bool write(const std::string& feedSettings);

    const std::string style;
    const std::string settings;
};

// The development host's runtime with the style, stopped at the end of the scope.
class HostRuntime {
public:
    explicit HostRuntime(const std::string& stylePath);
    ~HostRuntime();
    HostRuntime(const HostRuntime&) = delete;
    HostRuntime& operator=(const HostRuntime&) = delete;

    bool up() const { return started; }

private:
    bool started;
};

// The runtime and the plugin in it (beginPlugin), stopped in the order they were started.
class HostedPlugin {
public:
    explicit HostedPlugin(const std::string& stylePath);
    ~HostedPlugin();
    HostedPlugin(const HostedPlugin&) = delete;
    HostedPlugin& operator=(const HostedPlugin&) = delete;

    bool up() const { return started; }

private:
    HostRuntime runtime;
    bool started;
};

// Delivers messages until the plugin window holds a composed picture; false after `timeoutMs`.
bool pumpUntilComposed(unsigned long timeoutMs);
// One compose as a redraw does it: the cached surface dropped, a new one composed with `memory`
// (a memory device context) and kept.
void composeAnew(HDC memory);
