// host_runtime.h — the development host as a library: composes the shell stand-in (host/shell/)
// and the probes (host/probes/) around the plugins it loads. skimlet-host and test programs drive
// plugins through this API and read the records from the parts' own headers; everything here
// runs on the thread that called startRuntime, which owns the host windows.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace devhost {

struct RuntimeOptions {
    std::string stylePath;           // empty: the built-in style
    std::string notificationLogPath; // emptied at start; empty path: the lines are kept in memory only
    std::string editorPath = "notepad.exe";
    bool recordMenus = false; // ShowMenu records the menu for chooseMenuPath instead of showing a popup
    bool elementForNoStyle = false; // GetSettingPtr(-1) answers an element of its own instead of null
    std::string pluginClassName;    // pluginWindow's fallback; empty: registered windows only
};

// Main window (GetBBWnd), slit, the notification stand-in (registered first) and the style.
// False when a window or the log file cannot be created; nothing is left behind then.
bool startRuntime(const RuntimeOptions& options);
// Destroys the host windows and forgets registrations, menus and every record; plugins must be
// stopped first.
void stopRuntime();

HWND mainWindow();

enum class StartMode {
    Ex,    // beginPluginEx(instance, slit)
    Plain, // beginPlugin(instance)
    Slit,  // beginSlitPlugin(instance, slit)
};

struct Plugin {
    HMODULE module = nullptr;
    std::string path;
    bool started = false;
};

bool loadPlugin(Plugin& plugin, const std::string& path); // false when LoadLibrary fails
// The start function's answer (0 success, 1 failure), or -1 when the library lacks it.
int startPlugin(Plugin& plugin, StartMode mode);
// endPlugin's answer, or -1 when the plugin is not started or lacks endPlugin. The registered
// message lists are checked once more before the plugin is stopped.
int stopPlugin(Plugin& plugin);
void unloadPlugin(Plugin& plugin); // stops it first when it is still started

// As a plugin broadcasts: HOST_MSG_BROADCAST to the main window, returning when delivered.
void broadcast(const char* text);
// Reads the style file again and sends HOST_MSG_RECONFIGURE to the windows registered for it.
void reloadStyle();

// The plugin window the script drives: the first registered window that is not the host's own,
// else a window of class pluginClassName of this process; null when there is none.
HWND pluginWindow();

// Chooses the entry of the last menu shown at the path of titles below its title and broadcasts
// its command; value is the number or text for such items, null for plain items.
bool chooseMenuPath(const std::vector<std::string>& titles, const char* value, std::string& error);

// Dispatches what is waiting, messages sent from other threads included.
void pumpMessages();
void pumpMessagesFor(DWORD milliseconds);
// Pumps until done() answers true (checked after every batch) or the time is up.
bool pumpMessagesUntil(const std::function<bool()>& done, DWORD timeoutMilliseconds);

} // namespace devhost
