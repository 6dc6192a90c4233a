// host_runtime.cpp — the host's main window, which hands registrations and broadcasts to the
// routes; plugin loading, which puts the probes in place; and the message pump.
#include "host/host_runtime.h"

#include "frame/host_interface.h"
#include "host/shell/call_records.h"
#include "host/shell/contract_record.h"
#include "host/probes/drawn_text.h"
#include "host/shell/host_menu.h"
#include "host/shell/host_services.h"
#include "host/shell/host_style.h"
#include "host/shell/host_window.h"
#include "host/probes/layered_capture.h"
#include "host/shell/message_routes.h"
#include "host/shell/notification_standin.h"
#include "host/probes/plugin_input.h"
#include "host/shell/slit_window.h"

#include <algorithm>
#include <deque>

namespace devhost {
namespace {

// Ties one hidden-state runtime to the life of its main window: starting creates the windows, the
// style and the first registration, and stopping takes them down and empties the records. Plugins
// go through load, start, stop and unload in that order. Their registrations and broadcasts arrive
// at the main window as messages and are passed on to the registration table, while the pump
// functions deliver whatever was posted. A command picked in a popup takes a detour through a
// queue, so it is broadcast from the message loop.
const char* const MAIN_CLASS = "SkimletHostMain";
// Posted by showPluginMenu; carries no data, because the command text waits in menuCommands.
enum : UINT { WM_RUN_MENU_COMMAND = WM_APP + 1 };
// Entries of the main window's system menu, for a person at the host.
enum : UINT { SC_HOST_RELOAD_STYLE = 0x0100, SC_HOST_SHOW_PLUGINS = 0x0110, SC_HOST_HIDE_PLUGINS = 0x0120 };

// A copy of the caller's options, since the style path, class name and menu mode are still read
// long after startRuntime.
RuntimeOptions settings;
HWND host = nullptr;
HWND notifications = nullptr;
std::deque<std::string> menuCommands; // chosen in a popup, broadcast from the message loop

using BeginPluginFn = int (*)(HINSTANCE);
using BeginPluginExFn = int (*)(HINSTANCE, HWND);
using EndPluginFn = int (*)(HINSTANCE);

// Going through void* avoids compiler warnings about casting between unrelated function types; a
// missing export stays null, so callers test the result.
template <class Fn> Fn findExport(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

void routeBroadcast(const char* text) {
    if (!text)
        return;
    // Receivers get the host's own copy, so a sender's buffer may change once this returns.
    std::string copy(text);
    // The local copy lives long enough because delivery is synchronous. A receiver that needs the
    // text later must copy it before returning.
    sendToRegistered(HOST_MSG_BROADCAST, 0, reinterpret_cast<LPARAM>(copy.c_str()));
}

void runMenuCommands() {
    while (!menuCommands.empty()) {
        std::string command = menuCommands.front();
        menuCommands.pop_front();
        routeBroadcast(command.c_str());
    }
}

// False for a system command that is not the host's own.
bool onHostSysCommand(WPARAM command) {
    switch (command & 0xFFF0) {
    case SC_HOST_RELOAD_STYLE: reloadStyle(); return true;
    case SC_HOST_SHOW_PLUGINS: routeBroadcast("@BBShowPlugins"); return true;
    case SC_HOST_HIDE_PLUGINS: routeBroadcast("@BBHidePlugins"); return true;
    }
    return false;
}

LRESULT CALLBACK mainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case HOST_MSG_REGISTER:
        registerWindow(reinterpret_cast<HWND>(wParam), reinterpret_cast<const UINT*>(lParam));
        return 0;
    case HOST_MSG_BROADCAST:   routeBroadcast(reinterpret_cast<const char*>(lParam)); return 0;
    case WM_RUN_MENU_COMMAND:  runMenuCommands(); return 0;
    case WM_SYSCOMMAND:
        if (onHostSysCommand(wParam))
            return 0;
        break;
    case WM_CLOSE:             PostQuitMessage(0); return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Only a window of this process: other hosts and test programs on the same display have theirs.
BOOL CALLBACK findOwnPluginWindow(HWND window, LPARAM found) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char className[32] = "";
    if (process != GetCurrentProcessId() || !GetClassNameA(window, className, sizeof className) ||
        settings.pluginClassName != className)
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    // FALSE ends the enumeration at the first match.
    return FALSE;
}

HWND ownPluginClassWindow() {
    HWND found = nullptr;
    if (!settings.pluginClassName.empty())
        EnumWindows(findOwnPluginWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

} // namespace

// Fails without touching the running host when one is already started. On a later failure
// stopRuntime undoes what was built, which also resets host so that another start is possible.
bool startRuntime(const RuntimeOptions& options) {
    if (host)
        return false;
    settings = options;
    forgetContractRecord();
    offerElementForNoStyle(options.elementForNoStyle);
    HINSTANCE instance = GetModuleHandleA(nullptr);
    host = createHostWindow(instance, {MAIN_CLASS, mainProc, GRAY_BRUSH, WS_EX_TOOLWINDOW, "Skimlet development host",
                                       WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, 240, 60});
    if (!host || !createSlitWindow(instance)) {
        stopRuntime();
        return false;
    }
    HMENU systemMenu = GetSystemMenu(host, FALSE);
    AppendMenuA(systemMenu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(systemMenu, MF_STRING, SC_HOST_RELOAD_STYLE, "Reload style");
    AppendMenuA(systemMenu, MF_STRING, SC_HOST_SHOW_PLUGINS, "Show plugins");
    AppendMenuA(systemMenu, MF_STRING, SC_HOST_HIDE_PLUGINS, "Hide plugins");
    loadStyle(settings.stylePath);
    notifications = createNotificationStandIn(instance, settings.notificationLogPath);
    if (!notifications) {
        stopRuntime();
        return false;
    }
    static const UINT standInMessages[] = {HOST_MSG_BROADCAST, 0};
    // Registers by message, just as a plugin does, with a list ended by 0. Doing it before any
    // plugin starts puts this window first in the table.
    SendMessageA(host, HOST_MSG_REGISTER, reinterpret_cast<WPARAM>(notifications),
                 reinterpret_cast<LPARAM>(standInMessages));
    return true;
}

void stopRuntime() {
    destroyNotificationStandIn();
    notifications = nullptr;
    destroySlitWindow();
    destroyHostWindow(host, MAIN_CLASS);
    host = nullptr;
    clearRegistrations();
    freeAllMenus();
    menuCommands.clear();
    forgetCallRecords();
    forgetLayeredUpdates();
    forgetDrawnTexts();
    forgetContractRecord();
    offerElementForNoStyle(false);
}

HWND mainWindow() { return host; }

bool loadPlugin(Plugin& plugin, const std::string& path) {
    plugin.path = path;
    plugin.started = false;
    plugin.module = LoadLibraryA(path.c_str());
    if (plugin.module) {
        // The probes go in after loading but before startPlugin, so calls made from the plugin's
        // start function already pass through them.
        recordLayeredUpdates(plugin.module);
        routeKeyStateQueries(plugin.module);
        recordDrawnTexts(plugin.module);
    }
    return plugin.module != nullptr;
}

// Also answers -1, without calling the plugin, when no module is loaded or it has already been
// started.
int startPlugin(Plugin& plugin, StartMode mode) {
    if (!plugin.module || plugin.started)
        return -1;
    HINSTANCE instance = plugin.module;
    int result = -1;
    if (mode == StartMode::Plain) {
        auto begin = findExport<BeginPluginFn>(plugin.module, "beginPlugin");
        if (begin)
            result = begin(instance);
    } else {
        const char* name = mode == StartMode::Ex ? "beginPluginEx" : "beginSlitPlugin";
        auto begin = findExport<BeginPluginExFn>(plugin.module, name);
        if (begin)
            result = begin(instance, slitWindow());
    }
    // Only a start that answered success is stopped later: a failed start leaves nothing to end.
    plugin.started = result == 0;
    return result;
}

int stopPlugin(Plugin& plugin) {
    if (!plugin.module || !plugin.started)
        return -1;
    // Cleared before endPlugin runs, so a second stop, or the one in unloadPlugin, cannot end the
    // plugin twice.
    plugin.started = false;
    // Must precede endPlugin: windows destroyed there drop out of the registration table.
    checkRegisteredLists();
    auto end = findExport<EndPluginFn>(plugin.module, "endPlugin");
    int result = end ? end(plugin.module) : -1;
    forgetClosedWindows();
    return result;
}

void unloadPlugin(Plugin& plugin) {
    // Stopping comes first because endPlugin lives in the module that FreeLibrary may unmap.
    if (plugin.started)
        stopPlugin(plugin);
    // Bare: the record is copied into the host's lists, and the library goes only after its stop.
    if (plugin.module)
        FreeLibrary(plugin.module);
    plugin.module = nullptr;
}

void broadcast(const char* text) { SendMessageA(host, HOST_MSG_BROADCAST, 0, reinterpret_cast<LPARAM>(text)); }

void reloadStyle() {
    loadStyle(settings.stylePath);
    sendToRegistered(HOST_MSG_RECONFIGURE, 0, 0);
}

HWND pluginWindow() {
    for (const RegisteredWindow& entry : registrations()) {
        if (entry.window != notifications)
            return entry.window;
    }
    return ownPluginClassWindow();
}

bool chooseMenuPath(const std::vector<std::string>& titles, const char* value, std::string& error) {
    HostMenu* menu = lastShownMenu();
    if (!menu) {
        error = "no menu has been shown";
        return false;
    }
    std::string command;
    if (!menuCommandForPath(*menu, titles, value, command, error))
        return false;
    // Sent directly instead of queued, so the command has been delivered when this function
    // returns.
    broadcast(command.c_str());
    return true;
}

void pumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

void pumpMessagesFor(DWORD milliseconds) {
    // The condition is never true, so the pump runs for the full time.
    pumpMessagesUntil([] { return false; }, milliseconds);
}

bool pumpMessagesUntil(const std::function<bool()>& done, DWORD timeoutMilliseconds) {
    DWORD start = GetTickCount();
    for (;;) {
        pumpMessages();
        if (done())
            return true;
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 32 ms. The wait below is the time left, at most 20 ms, so done() is tested again
        // even if no message comes; with 45 of 50 ms gone it waits 5. A timeout of 0 still pumps
        // and tests once.
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeoutMilliseconds)
            return false;
        // Wakes for posted, input and cross-thread sent messages alike.
        MsgWaitForMultipleObjectsEx(0, nullptr, std::min<DWORD>(timeoutMilliseconds - elapsed, 20), QS_ALLINPUT,
                                    MWMO_INPUTAVAILABLE);
    }
}

const std::string& editorPath() { return settings.editorPath; }

void showPluginMenu(HostMenu* menu) {
    recordShownMenu(menu);
    if (!menu || settings.recordMenus)
        return;
    std::string command;
    if (trackMenu(*menu, host, command)) {
        menuCommands.push_back(command);
        // Posted, so the plugin's ShowMenu call can return before the command reaches it.
        PostMessageA(host, WM_RUN_MENU_COMMAND, 0, 0);
    }
}

} // namespace devhost
