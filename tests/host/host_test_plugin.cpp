// host_test_plugin.cpp — a tiny plugin that uses the host contract the way Skimlet does and
// reports what it sees as "@Chimebox.addevent ..." broadcasts, so the notification log shows it.
#include "frame/host_interface.h"
#include "kit/owners.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Registration, window creation and endPlugin's unregistering must all use this same name.
const char* const CLASS_NAME = "HostTestPlugin";

// Pointers to the host program's exports, filled in by findHost. Unless that returned true, some
// of them may be null.
struct HostFunctions {
    GetBBWndFn getBBWnd;
    ReadIntFn readInt;
    ReadBoolFn readBool;
    ReadColorFn readColor;
    ReadStringFn readString;
    WriteIntFn writeInt;
    WriteStringFn writeString;
    GetSettingPtrFn getSettingPtr;
    MakeStyleGradientFn makeStyleGradient;
    MakeNamedMenuFn makeNamedMenu;
    MakeMenuItemFn makeMenuItem;
    MakeMenuItemIntFn makeMenuItemInt;
    MakeMenuItemStringFn makeMenuItemString;
    MakeMenuNOPFn makeMenuNOP;
    MakeSubmenuFn makeSubmenu;
    ShowMenuFn showMenu;
    MakeStickyFn makeSticky;
    GetBlackboxEditorFn getBlackboxEditor;
    BBExecuteFn bbExecute;
};

HostFunctions host;
HINSTANCE instance = nullptr;
HWND hostWindow = nullptr;
HWND window = nullptr;
// Null while the window stands free. Messages to the slit are sent only when it is set.
HWND slit = nullptr;
WorkerThread worker;
char rcPath[MAX_PATH];
int level = 0;
std::string name;
COLORREF color = 0;
bool layered = false;
// Static because the host goes on reading the list after the registration; the 0 ends it.
const UINT hostMessages[] = {HOST_MSG_RECONFIGURE, HOST_MSG_BROADCAST, 0};

// A null module name means the program that loaded this library, so the functions come from the
// host's executable and not from a DLL.
template <class Fn> bool find(Fn& function, const char* exportName) {
    function = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(nullptr), exportName)));
    return function != nullptr;
}

// Stops at the first export that is missing and leaves the later pointers as they were, so after
// false nothing in host may be used.
bool findHost() {
    return find(host.getBBWnd, "GetBBWnd") && find(host.readInt, "ReadInt") && find(host.readBool, "ReadBool") &&
           find(host.readColor, "ReadColor") && find(host.readString, "ReadString") &&
           find(host.writeInt, "WriteInt") && find(host.writeString, "WriteString") &&
           find(host.getSettingPtr, "GetSettingPtr") && find(host.makeStyleGradient, "MakeStyleGradient") &&
           find(host.makeNamedMenu, "MakeNamedMenu") && find(host.makeMenuItem, "MakeMenuItem") &&
           find(host.makeMenuItemInt, "MakeMenuItemInt") && find(host.makeMenuItemString, "MakeMenuItemString") &&
           find(host.makeMenuNOP, "MakeMenuNOP") && find(host.makeSubmenu, "MakeSubmenu") &&
           find(host.showMenu, "ShowMenu") && find(host.makeSticky, "MakeSticky") &&
           find(host.getBlackboxEditor, "GetBlackboxEditor") && find(host.bbExecute, "BBExecute");
}

// The attribute lets the compiler check the arguments against the format, as it does for printf.
void report(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats behind the fixed prefix, cutting the text off where the 512 bytes end. The message is
// sent, so the buffer on the stack lives until the broadcast has been handled. On the worker
// thread the call therefore blocks until the host window's thread takes the message.
void report(const char* format, ...) {
    char text[512] = "@Chimebox.addevent ";
    size_t used = std::strlen(text);
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text + used, sizeof text - used, format, arguments);
    va_end(arguments);
    SendMessageA(hostWindow, HOST_MSG_BROADCAST, 0, reinterpret_cast<LPARAM>(text));
}

// Reads the key as it is now, not as it was when the current message was queued; the high bit
// means down.
int keyDown(int key) { return (GetAsyncKeyState(key) & 0x8000) ? 1 : 0; }

DWORD WINAPI workerMain(void*) {
    report("from worker thread");
    return 0;
}

// Serves both WM_PAINT and the layered picture, which passes a memory context. The band covers the
// bottom 8 rows, 40 to 47 in a window 48 high, and shows that the host's gradient works on the
// context given.
void paint(HDC dc) {
    RECT client;
    GetClientRect(window, &client);
    GdiObject<HBRUSH> brush(CreateSolidBrush(color));
    FillRect(dc, &client, brush.get());
    RECT band = {client.left, client.bottom - 8, client.right, client.bottom};
    host.makeStyleGradient(dc, &band, host.getSettingPtr(1), true);
}

// A layered picture: the left half in the colour key, the right half in the plugin's colour.
void presentLayered() {
    RECT client;
    GetClientRect(window, &client);
    // A client rectangle starts at 0, 0, so right and bottom are the width and height.
    SIZE size = {client.right, client.bottom};
    WindowDC screen;
    MemoryDC memory(screen.get());
    GdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(screen.get(), size.cx, size.cy));
    // Must stay declared after the bitmap: locals are destroyed in reverse order, so the selection
    // ends before the bitmap and the context go.
    Selection selected(memory.get(), bitmap.get());
    paint(memory.get());
    // Filled after paint, which covers the whole client area. In a window 64 wide, columns 0 to 31
    // take the key colour and become transparent.
    RECT left = {0, 0, size.cx / 2, size.cy};
    GdiObject<HBRUSH> key(CreateSolidBrush(RGB(255, 0, 255)));
    FillRect(memory.get(), &left, key.get());
    POINT origin = {0, 0};
    // The null position leaves the window where it is.
    UpdateLayeredWindow(window, screen.get(), nullptr, &size, memory.get(), &origin, RGB(255, 0, 255), nullptr,
                        ULW_COLORKEY);
}

// Built afresh each time, so the entries show the current level and name. Choosing an entry comes
// back as a broadcast to command. The limits 0 and 100 are given to the host here; command itself
// does not apply them.
void showMenu() {
    HostMenu* menu = host.makeNamedMenu("HostTest", "HostTest_IDMain", true);
    host.makeMenuItem(menu, "Ping", "@Chimebox.addevent ping", level > 50);
    host.makeMenuItemInt(menu, "Level", "@HostTest.level", level, 0, 100);
    host.makeMenuItemString(menu, "Name", "@HostTest.name", name.c_str());
    host.makeMenuNOP(menu, nullptr);
    HostMenu* more = host.makeNamedMenu("More", "HostTest_IDMore", true);
    host.makeMenuItem(more, "Write", "@HostTest.write", false);
    host.makeMenuNOP(more, "just a label");
    host.makeSubmenu(menu, more, "More");
    host.showMenu(menu);
}

// Every registered window gets every broadcast, so text that matches nothing is ignored. Commands
// with an argument are compared up to and including the blank: "@HostTest.level " has 16
// characters, so the argument starts at text + 16.
void command(const char* text) {
    if (std::strncmp(text, "@HostTest.level ", 16) == 0) {
        level = std::atoi(text + 16);
        report("level %d", level);
    } else if (std::strncmp(text, "@HostTest.name ", 15) == 0) {
        name = text + 15;
        report("name %s", name.c_str());
    } else if (std::strcmp(text, "@HostTest.write") == 0) {
        // Keys are passed with their closing colon, as the host's contract demands.
        host.writeInt(rcPath, "HostTest.level:", level);
        host.writeString(rcPath, "HostTest.name:", name.c_str());
        report("written");
    } else if (std::strcmp(text, "@HostTest.worker") == 0 && !worker.started()) {
        // Reached only while no worker is started, so a repeated command does nothing.
        worker.start(workerMain, nullptr);
    } else if (std::strncmp(text, "@HostTest.color ", 16) == 0) {
        unsigned r = 0, g = 0, b = 0;
        // All three numbers must be there, or the old colour stays.
        if (std::sscanf(text + 16, "%u %u %u", &r, &g, &b) == 3) {
            color = RGB(r, g, b);
            // Only asks for a WM_PAINT. The layered picture is made anew by the present command,
            // not by this one.
            InvalidateRect(window, nullptr, FALSE);
        }
    } else if (std::strcmp(text, "@HostTest.present") == 0) {
        presentLayered();
    } else if (std::strcmp(text, "@HostTest.edit") == 0) {
        char editor[MAX_PATH] = "";
        host.getBlackboxEditor(editor);
        BOOL started = host.bbExecute(nullptr, nullptr, editor, rcPath, nullptr, SW_SHOWNORMAL, false);
        report("edit %s %d", editor, started ? 1 : 0);
    } else if (std::strcmp(text, "@BBHidePlugins") == 0) {
        ShowWindow(window, SW_HIDE);
    } else if (std::strcmp(text, "@BBShowPlugins") == 0) {
        ShowWindow(window, SW_SHOW);
    }
}

LRESULT CALLBACK pluginProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Taken as signed, because a mouse position can lie left of or above the client area: 0xFFFF
    // has to read as -1, not 65535.
    int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
    switch (message) {
    case WM_CREATE:
        // CreateWindowExA has not returned yet, so the global window is still unset and hwnd must
        // be used. hostWindow has to be known before the window is created.
        SendMessageA(hostWindow, HOST_MSG_REGISTER, reinterpret_cast<WPARAM>(hwnd),
                     reinterpret_cast<LPARAM>(hostMessages));
        host.makeSticky(hwnd);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint validates the update region; without it Windows would keep sending WM_PAINT.
        HDC dc = BeginPaint(hwnd, &ps);
        paint(dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
        // Without the focus the window would get no key messages.
        SetFocus(hwnd);
        // Reported before the drag or resize begins: that command is only posted, so this handler
        // returns first.
        report("lbuttondown %d %d mk=%u ctrl=%d alt=%d", x, y, static_cast<unsigned>(wParam), keyDown(VK_CONTROL),
               keyDown(VK_MENU));
        // As the frame does: Ctrl drags the window, Alt resizes it.
        if (keyDown(VK_CONTROL))
            PostMessageA(hwnd, WM_SYSCOMMAND, 0xF012, 0);
        else if (keyDown(VK_MENU))
            PostMessageA(hwnd, WM_SYSCOMMAND, 0xF008, 0);
        return 0;
    case WM_LBUTTONUP:
        report("lbuttonup %d %d mk=%u", x, y, static_cast<unsigned>(wParam));
        return 0;
    case WM_LBUTTONDBLCLK:
        report("lbuttondblclk %d %d mk=%u", x, y, static_cast<unsigned>(wParam));
        return 0;
    case WM_MOUSEWHEEL:
        report("wheel %d mk=%u", static_cast<short>(HIWORD(wParam)), static_cast<unsigned>(LOWORD(wParam)));
        return 0;
    case WM_KEYDOWN:
        // GetKeyState gives the state that belongs to this message, unlike the immediate one
        // keyDown reads.
        report("keydown %u ctrl=%d", static_cast<unsigned>(wParam), GetKeyState(VK_CONTROL) < 0 ? 1 : 0);
        return 0;
    case WM_KEYUP:
        report("keyup %u", static_cast<unsigned>(wParam));
        return 0;
    case WM_EXITSIZEMOVE:
        // A drag or resize has just ended, so a slit is told to take note of the window again.
        if (slit)
            SendMessageA(slit, SLIT_MSG_UPDATE, 0, reinterpret_cast<LPARAM>(hwnd));
        return 0;
    case WM_RBUTTONUP:
        showMenu();
        return 0;
    // Swallowed, since DefWindowProcA would destroy the window; that is left to endPlugin.
    case WM_CLOSE:
        return 0;
    case HOST_MSG_RECONFIGURE:
        report("reconfigure");
        return 0;
    case HOST_MSG_BROADCAST:
        command(reinterpret_cast<const char*>(lParam));
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The common start of all three entry points; 0 means success and 1 failure. The order is fixed:
// the host's functions first, then the host window and the settings, then the window, whose
// WM_CREATE already uses them.
int start(HINSTANCE module, HWND slitWindow) {
    if (!findHost())
        return 1;
    instance = module;
    hostWindow = host.getBBWnd();
    // A result equal to the buffer size means the path was cut off.
    DWORD length = GetModuleFileNameA(module, rcPath, sizeof rcPath);
    char* dot = std::strrchr(rcPath, '.');
    if (length == 0 || length >= sizeof rcPath || !dot || dot + 3 > rcPath + sizeof rcPath)
        return 1;
    // The settings lie beside the library: TestPlugin.dll reads TestPlugin.rc.
    std::strcpy(dot + 1, "rc");
    level = host.readInt(rcPath, "HostTest.level:", 5);
    name = host.readString(rcPath, "HostTest.name:", "nobody");
    color = host.readColor(rcPath, "HostTest.color:", "#3366CC");
    layered = host.readBool(rcPath, "HostTest.layered:", false);
    int x = host.readInt(rcPath, "HostTest.x:", 100), y = host.readInt(rcPath, "HostTest.y:", 100);

    WNDCLASSA windowClass = {};
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = pluginProc;
    windowClass.hInstance = module;
    windowClass.lpszClassName = CLASS_NAME;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // Until it is released below, this owner has charge of the class, which covers the return when
    // no window could be made.
    WindowClass registered;
    if (!registered.registerClass(windowClass))
        return 1;
    window = CreateWindowExA(WS_EX_TOOLWINDOW | (layered ? WS_EX_LAYERED : 0), CLASS_NAME, nullptr,
                             WS_POPUP | WS_VISIBLE, x, y, 64, 48, nullptr, nullptr, module, nullptr);
    if (!window)
        return 1;
    registered.release(); // endPlugin unregisters it after the window
    // A layered window shows nothing until it has been given a picture.
    if (layered)
        presentLayered();
    slit = slitWindow;
    // Comes last, as the slit needs a finished window to take in.
    if (slit)
        SendMessageA(slit, SLIT_MSG_ADD, 0, reinterpret_cast<LPARAM>(window));
    return 0;
}

} // namespace

extern "C" {

__declspec(dllexport) int beginPlugin(HINSTANCE module) { return start(module, nullptr); }

__declspec(dllexport) int beginSlitPlugin(HINSTANCE module, HWND slitWindow) { return start(module, slitWindow); }

// Settles where the window goes before start runs: the slit is passed on only if the settings file
// asks for it. That read needs the host's functions and the path now, so both are worked out here
// and again in start.
__declspec(dllexport) int beginPluginEx(HINSTANCE module, HWND slitWindow) {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(module, path, sizeof path);
    char* dot = std::strrchr(path, '.');
    if (length == 0 || length >= sizeof path || !dot || !findHost())
        return 1;
    std::strcpy(dot + 1, "rc");
    return start(module, host.readBool(path, "HostTest.inSlit:", false) ? slitWindow : nullptr);
}

__declspec(dllexport) int endPlugin(HINSTANCE) {
    // The worker's broadcast needs this thread: the wait lets sent messages in.
    worker.awaitDelivering();
    worker.forget();
    // Sent while the window still exists, so the slit gets a handle that is still valid.
    if (slit)
        SendMessageA(slit, SLIT_MSG_REMOVE, 0, reinterpret_cast<LPARAM>(window));
    slit = nullptr;
    // Bare, as a plugin's stop is: the window after the slit has let it go, then its class.
    DestroyWindow(window);
    window = nullptr;
    // Windows refuses to unregister a class that still has a window, hence the order. The 1
    // returned on success is what the host prints after "endPlugin".
    return UnregisterClassA(CLASS_NAME, instance) ? 1 : 0;
}

__declspec(dllexport) const char* pluginInfo(int id) { return id == 1 ? "HostTest" : "HostTest 1.0"; }
}
