// bench_plugin.cpp — the files, the runtime and the plugin of bench_plugin.h.
#include "bench_plugin.h"

#include "frame/entry_points.h"
#include "frame/frame_state.h"
#include "frame/window_surface.h"
#include "host/host_runtime.h"

#include <cstdio>
#include <fstream>

namespace {

// Sets up and tears down, by object lifetime, what a bench needs to run the plugin. PluginFiles
// owns the two text files, HostRuntime the running host, and HostedPlugin a host of its own with
// the plugin begun in it. The file paths are this program's path with the extension changed: a
// program bench.exe gives bench.style and bench.rc in the same directory. The files are to be
// written before a HostedPlugin is built from the style's path.
std::string besideThisProgram(const char* extension) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, sizeof path);
    const std::string text = path;
    return text.substr(0, text.rfind('.') + 1) + extension;
}

bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    return static_cast<bool>(file);
}

} // namespace

PluginFiles::PluginFiles() : style(besideThisProgram("style")), settings(besideThisProgram("rc")) {}

PluginFiles::~PluginFiles() {
    std::remove(style.c_str());
    std::remove(settings.c_str());
}

// The settings file is written only once the style was, so false can leave either file missing;
// the destructor removes both paths regardless.
bool PluginFiles::write(const std::string& feedSettings) {
    return writeFile(style, "toolbar.fontHeight: 12\n"
                            "toolbar.color: #202020\ntoolbar.colorTo: #404040\ntoolbar.gradient: vertical\n"
                            "toolbar.textColor: #ffffff\n"
                            "label.color: #000080\nlabel.colorTo: #0000c0\nlabel.gradient: vertical\n"
                            "label.textColor: #ffff00\n"
                            "buttonpressed.color: #00ff00\nbuttonpressed.gradient: solid\n"
                            "buttonpressed.textColor: #000000\n"
                            "clock.color: #808080\nclock.gradient: solid\nclock.textColor: #c0c0c0\n") &&
           writeFile(settings, "Skimlet.x: 960\nSkimlet.y: 0\nSkimlet.width: 300\nSkimlet.height: 600\n"
                               "Skimlet.showTitlebar: true\nSkimlet.descriptionLines: 2\n"
                               "Skimlet.style.window: toolbar\nSkimlet.style.list: label\n"
                               "Skimlet.style.select: buttonpressed\nSkimlet.style.description: clock\n" +
                                   feedSettings);
}

HostRuntime::HostRuntime(const std::string& stylePath) {
    devhost::RuntimeOptions options;
    options.stylePath = stylePath;
    started = devhost::startRuntime(options);
}

HostRuntime::~HostRuntime() {
    if (started)
        devhost::stopRuntime();
}

HostedPlugin::HostedPlugin(const std::string& stylePath) : runtime(stylePath) {
    // beginPlugin runs only in a host that came up, and 0 is its success. The runtime member is
    // declared first, so it is already constructed here.
    started = runtime.up() && beginPlugin(GetModuleHandleA(nullptr)) == 0;
    devhost::pumpMessages();
}

// This body runs before the runtime member is destroyed, so the plugin ends while its host is
// still up.
HostedPlugin::~HostedPlugin() {
    if (started)
        endPlugin(GetModuleHandleA(nullptr));
}

bool pumpUntilComposed(unsigned long timeoutMs) {
    return devhost::pumpMessagesUntil([] { return frameState()->surface.get() != nullptr; }, timeoutMs);
}

void composeAnew(HDC memory) {
    frameState()->surface.reset();
    composeSurface(memory);
}
