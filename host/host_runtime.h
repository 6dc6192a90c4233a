// host_runtime.h — the development host as a library: its windows, the plugins it loads and
// what it recorded of them. skimlet-host and test programs drive plugins through this API;
// everything here runs on the thread that called startRuntime, which owns the host windows.
// Input as a person causes it: host/plugin_input.h; window pictures: host/window_picture.h;
// what plugins handed to UpdateLayeredWindow: host/layered_capture.h.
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
};

// Main window (GetBBWnd), slit, the notification stand-in (registered first) and the style.
// False when a window or the log file cannot be created; nothing is left behind then.
bool startRuntime(const RuntimeOptions& options);
// Destroys the host windows and forgets registrations, menus and records (host/contract_record.h
// included); plugins must be stopped first.
void stopRuntime();
bool runtimeStarted();

HWND mainWindow();
HWND slitWindow();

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
// else a window of class "SkimletClass" of this process; null when there is none.
HWND pluginWindow();
std::vector<HWND> windowsRegisteredFor(UINT message);

// Menus: how many ShowMenu calls there were, and the last menu shown as indented text.
int menusShown();
std::string lastMenuTree();
// "Settings > write settings" gives {"Settings", "write settings"}; blanks around titles dropped.
std::vector<std::string> splitMenuPath(const std::string& path);
// Chooses the entry of the last menu shown at the path of titles below its title and broadcasts
// its command; value is the number or text for such items, null for plain items.
bool chooseMenuPath(const std::vector<std::string>& titles, const char* value, std::string& error);

// Every "@Chimebox.addevent" broadcast the stand-in received since the start, as received.
const std::vector<std::string>& notificationLines();

struct SlitRecord {
    UINT message; // SLIT_MSG_ADD, SLIT_MSG_REMOVE or SLIT_MSG_UPDATE
    HWND window;
    bool windowAlive; // the plugin window still existed when the message arrived
};
const std::vector<SlitRecord>& slitRecords();
bool isDocked(HWND window);
bool isSticky(HWND window);

struct ExecuteRecord {
    std::string verb, file, arguments, directory;
    int showCommand;
    bool started;
};
const std::vector<ExecuteRecord>& executeRecords();

// Dispatches what is waiting, messages sent from other threads included.
void pumpMessages();
void pumpMessagesFor(DWORD milliseconds);
// Pumps until done() answers true (checked after every batch) or the time is up.
bool pumpMessagesUntil(const std::function<bool()>& done, DWORD timeoutMilliseconds);

} // namespace devhost
