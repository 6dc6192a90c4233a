// main.cpp — skimlet-host: reads the command line and configuration, starts the host and the
// plugins, then runs a script or lets a person use them until the host window is closed.
#include "host/driver/script_driver.h"
#include "host/host_runtime.h"
#include "host/shell/contract_record.h"
#include "host/shell/rc_settings.h"
#include "plugin_identity.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const USAGE =
    "usage: skimlet-host [options] [PLUGIN.dll ...]\n"
    "Stands in for the BB4Win shell: loads each plugin, starts it, and stops it with endPlugin on exit.\n"
    "\n"
    "options:\n"
    "  --mode ex|plain|slit   start with beginPluginEx (default), beginPlugin or beginSlitPlugin\n"
    "  --style FILE           style file (rc syntax, e.g. \"toolbar.color: #303030\"); built-in style without it\n"
    "  --editor PATH          what GetBlackboxEditor answers (default notepad.exe)\n"
    "  --log FILE             notification log: every \"@Chimebox.addevent\" broadcast, one per line\n"
    "  --config FILE          host configuration in rc syntax: host.plugin1: ... host.pluginN:, host.mode:,\n"
    "                         host.style:, host.editor:, host.log:, host.script:\n"
    "  --script FILE|-        run the steps of FILE (- for standard input) instead of waiting for a person\n"
    "  --reload-style         reload the style once the plugins have started (HOST_MSG_RECONFIGURE)\n"
    "  --help                 this text\n"
    "\n"
    "script steps, one per line (# starts a comment); X Y are client coordinates of the plugin window:\n";
// After the steps.
const char* const USAGE_END =
    "A failed step is reported on stderr and makes the exit code 1, and so is every call or message\n"
    "of a plugin that breaks the host contract (a settings key without its colon, a message list\n"
    "that does not outlive the registration, a wrong last argument, ...).\n";

// The program drives Skimlet: its window is the plugin window even before it registers.
devhost::RuntimeOptions skimletRuntime() {
    devhost::RuntimeOptions options;
    options.pluginClassName = SKIMLET_CLASS_NAME;
    return options;
}

// The initial values are what a run without options gets. readConfigFile writes over them first,
// then parseCommandLine does so with what the command line gave.
struct Configuration {
    std::vector<std::string> pluginPaths;
    devhost::StartMode mode = devhost::StartMode::Ex;
    devhost::RuntimeOptions runtime = skimletRuntime();
    std::string scriptPath;
    bool reloadStyle = false;
};

// The words must match exactly, letter case included. An unknown word leaves mode as it was.
bool parseMode(const std::string& text, devhost::StartMode& mode) {
    if (text == "ex")
        mode = devhost::StartMode::Ex;
    else if (text == "plain")
        mode = devhost::StartMode::Plain;
    else if (text == "slit")
        mode = devhost::StartMode::Slit;
    else
        return false;
    return true;
}

bool readConfigFile(const std::string& path, Configuration& config) {
    // All keys below are optional, so the file's existence is tested by itself; a mistyped path is
    // reported and not taken for an empty configuration.
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::fprintf(stderr, "skimlet-host: no configuration file %s\n", path.c_str());
        return false;
    }
    std::string value;
    // Numbering starts at 1 and ends at the first gap: with host.plugin1, host.plugin2 and
    // host.plugin4 set, the first two are taken and the fourth is not looked at.
    for (int n = 1;; ++n) {
        std::string key = "host.plugin" + std::to_string(n) + ":";
        if (!devhost::readRcValue(path.c_str(), key.c_str(), value))
            break;
        config.pluginPaths.push_back(value);
    }
    // parseMode runs only when the key is there; without it the mode keeps its default. An unknown
    // word ends the program with an error.
    if (devhost::readRcValue(path.c_str(), "host.mode:", value) && !parseMode(value, config.mode)) {
        std::fprintf(stderr, "skimlet-host: unknown host.mode %s\n", value.c_str());
        return false;
    }
    if (devhost::readRcValue(path.c_str(), "host.style:", value))
        config.runtime.stylePath = value;
    if (devhost::readRcValue(path.c_str(), "host.editor:", value))
        config.runtime.editorPath = value;
    if (devhost::readRcValue(path.c_str(), "host.log:", value))
        config.runtime.notificationLogPath = value;
    if (devhost::readRcValue(path.c_str(), "host.script:", value))
        config.scriptPath = value;
    return true;
}

// 1: run, 0: exit successfully (help), -1: bad command line.
int parseCommandLine(int argc, char** argv, Configuration& config) {
    // Options are collected in locals until the whole line is read, because --config may stand
    // anywhere in it and its file has to be applied first. The Given flags, not empty strings,
    // tell whether an option was used, so an explicit empty value also overrides the file.
    std::vector<std::string> plugins;
    devhost::StartMode mode = devhost::StartMode::Ex;
    bool modeGiven = false;
    std::string configPath, style, editor, log, script;
    bool styleGiven = false, editorGiven = false, logGiven = false, scriptGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        // An option that needs a value but is the last word fails its branch for lack of one and
        // ends up in the "unknown or incomplete" branch. A value is taken as it stands, even with
        // a leading dash, which is how "--script -" works.
        bool hasValue = i + 1 < argc;
        if (argument == "--help" || argument == "-h") {
            std::fputs(USAGE, stdout);
            devhost::printScriptSteps(stdout);
            std::fputs(USAGE_END, stdout);
            return 0;
        }
        if (argument == "--reload-style") {
            // Written straight into config, since the configuration file has no key that could
            // overwrite it.
            config.reloadStyle = true;
        } else if (argument == "--mode" && hasValue) {
            if (!parseMode(argv[++i], mode)) {
                std::fprintf(stderr, "skimlet-host: unknown mode %s\n", argv[i]);
                return -1;
            }
            modeGiven = true;
        } else if (argument == "--style" && hasValue) {
            style = argv[++i];
            styleGiven = true;
        } else if (argument == "--editor" && hasValue) {
            editor = argv[++i];
            editorGiven = true;
        } else if (argument == "--log" && hasValue) {
            log = argv[++i];
            logGiven = true;
        } else if (argument == "--script" && hasValue) {
            script = argv[++i];
            scriptGiven = true;
        } else if (argument == "--config" && hasValue) {
            configPath = argv[++i];
        } else if (!argument.empty() && argument[0] == '-' && argument != "-") {
            std::fprintf(stderr, "skimlet-host: unknown or incomplete option %s\n\n%s", argument.c_str(), USAGE);
            return -1;
        } else {
            plugins.push_back(argument);
        }
    }
    // The configuration file first; the command line overrides it and adds its plugins.
    if (!configPath.empty() && !readConfigFile(configPath, config))
        return -1;
    if (modeGiven)
        config.mode = mode;
    if (styleGiven)
        config.runtime.stylePath = style;
    if (editorGiven)
        config.runtime.editorPath = editor;
    if (logGiven)
        config.runtime.notificationLogPath = log;
    if (scriptGiven)
        config.scriptPath = script;
    // The file's plugins come before those of the command line, and startPlugins loads them in
    // this order.
    config.pluginPaths.insert(config.pluginPaths.end(), plugins.begin(), plugins.end());
    return 1;
}

const char* startFunctionName(devhost::StartMode mode) {
    switch (mode) {
    case devhost::StartMode::Plain:
        return "beginPlugin";
    case devhost::StartMode::Slit:
        return "beginSlitPlugin";
    case devhost::StartMode::Ex:
        break;
    }
    // Ex and any value outside the enumeration end here, so each path returns a name.
    return "beginPluginEx";
}

// Loads and starts every plugin; answers the number that failed.
int startPlugins(const Configuration& config, std::vector<devhost::Plugin>& plugins) {
    int failures = 0;
    plugins.reserve(config.pluginPaths.size());
    for (const std::string& path : config.pluginPaths) {
        devhost::Plugin plugin;
        if (!devhost::loadPlugin(plugin, path)) {
            // GetLastError is read before anything else is called that could replace the loader's
            // error code.
            std::fprintf(stderr, "skimlet-host: cannot load %s (error %lu)\n", path.c_str(), GetLastError());
            ++failures;
            continue;
        }
        // Here 0 means success; stopPlugins judges endPlugin the other way round, with positive
        // answers as success.
        int result = devhost::startPlugin(plugin, config.mode);
        std::printf("%s %s: %d\n", startFunctionName(config.mode), path.c_str(), result);
        if (result != 0) {
            std::fprintf(stderr, "skimlet-host: %s of %s answered %d\n", startFunctionName(config.mode), path.c_str(),
                         result);
            ++failures;
        }
        // A plugin whose start answered an error is kept too, because its library is loaded and
        // main has to unload it.
        plugins.push_back(plugin);
        // Lets this plugin handle the messages its start has queued before the next one is loaded.
        devhost::pumpMessages();
    }
    std::fflush(stdout);
    return failures;
}

// A person uses the plugins until the host window is closed (WM_QUIT).
void runInteractive() {
    HWND host = devhost::mainWindow();
    int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // Near the bottom right corner: on a 1920 by 1080 screen the window goes to (1660, 980).
    // SWP_NOSIZE makes the two zeros after the position count for nothing.
    SetWindowPos(host, nullptr, screenWidth - 260, screenHeight - 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(host, SW_SHOWNOACTIVATE);
    MSG message;
    // GetMessageA answers 0 for WM_QUIT and -1 for an error; comparing with 0 ends the loop on
    // both, where a plain truth test would spin on -1.
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

} // namespace

// The exit code is 0 when all went well, 1 when a plugin, a step or the host contract failed, and
// 2 when the run could not begin. The clean-up order matters: plugins are stopped, then unloaded,
// and the runtime they use ends last.
int main(int argc, char** argv) {
    Configuration config;
    int parsed = parseCommandLine(argc, argv, config);
    if (parsed <= 0)
        return parsed == 0 ? 0 : 2;

    FILE* script = nullptr;
    if (!config.scriptPath.empty()) {
        // Opened before the runtime starts, so a wrong path ends the program with nothing to undo.
        // Binary mode leaves carriage returns in the lines; runScript takes them off. Standard
        // input is not this program's to close, hence the tests against stdin below.
        script = config.scriptPath == "-" ? stdin : std::fopen(config.scriptPath.c_str(), "rb");
        if (!script) {
            std::fprintf(stderr, "skimlet-host: cannot open script %s\n", config.scriptPath.c_str());
            return 2;
        }
        // Has to be set before startRuntime, which receives the options.
        config.runtime.recordMenus = true;
    }
    if (!devhost::startRuntime(config.runtime)) {
        std::fprintf(stderr, "skimlet-host: cannot start the host (windows or log file)\n");
        if (script && script != stdin)
            std::fclose(script);
        return 2;
    }

    std::vector<devhost::Plugin> plugins;
    int failures = startPlugins(config, plugins);
    if (config.reloadStyle)
        devhost::reloadStyle();
    if (script) {
        failures += devhost::runScript(script, plugins);
        if (script != stdin)
            std::fclose(script);
    } else {
        runInteractive();
    }
    // All plugins are stopped before the first library is unloaded, so none loses its code while
    // another is still shutting down.
    failures += devhost::stopPlugins(plugins);
    for (devhost::Plugin& plugin : plugins)
        devhost::unloadPlugin(plugin);
    // Read after stopping and unloading, so that faults recorded during those steps count as well,
    // and before the runtime is stopped.
    for (const std::string& fault : devhost::contractFaults()) {
        std::fprintf(stderr, "skimlet-host: contract broken: %s\n", fault.c_str());
        ++failures;
    }
    devhost::stopRuntime();
    return failures == 0 ? 0 : 1;
}
