// plugin_input.cpp — input through window messages. Ctrl and Alt also reach the plugin's
// GetAsyncKeyState and GetKeyState, which the host answers for the plugin while it holds them:
// injected keyboard input is no use under Wine, which sets the modifiers back to the X server's
// state whenever any window gains the focus, and programs running beside this one do that.
#include "host/probes/plugin_input.h"

#include "host/host_runtime.h"

#include "host/probes/import_patch.h"

#include <atomic>
#include <cctype>
#include <cstdlib>

namespace devhost {
namespace {

// Time for the plugin to handle the input, and what it caused in turn.
const DWORD SETTLE_MS = 50;

enum : unsigned { HELD_CTRL = 1, HELD_ALT = 2 };
std::atomic<unsigned> heldKeys{0}; // the plugin's worker threads may ask too

bool heldByHost(int key) {
    unsigned held = heldKeys.load();
    switch (key) {
    case VK_CONTROL:
    case VK_LCONTROL:
        return held & HELD_CTRL;
    case VK_MENU:
    case VK_LMENU:
        return held & HELD_ALT;
    }
    return false;
}

const SHORT KEY_DOWN = static_cast<SHORT>(-0x8000);

SHORT WINAPI hostGetAsyncKeyState(int key) { return heldByHost(key) ? KEY_DOWN : GetAsyncKeyState(key); }
SHORT WINAPI hostGetKeyState(int key) { return heldByHost(key) ? KEY_DOWN : GetKeyState(key); }

// Holds Ctrl and Alt down, as the plugin's key-state queries see them, while it lives.
class HeldModifiers {
public:
    explicit HeldModifiers(const Modifiers& modifiers) {
        heldKeys.store((modifiers.ctrl ? HELD_CTRL : 0u) | (modifiers.alt ? HELD_ALT : 0u));
    }
    ~HeldModifiers() { heldKeys.store(0); }
    HeldModifiers(const HeldModifiers&) = delete;
    HeldModifiers& operator=(const HeldModifiers&) = delete;
};

WPARAM mouseKeys(const Modifiers& modifiers, WPARAM buttons) {
    return buttons | (modifiers.ctrl ? MK_CONTROL : 0);
}

LPARAM clientPoint(POINT point) { return MAKELPARAM(static_cast<short>(point.x), static_cast<short>(point.y)); }

void moveCursorTo(HWND window, POINT client) {
    POINT screen = client;
    ClientToScreen(window, &screen);
    SetCursorPos(screen.x, screen.y);
}

// The press is sent and the release posted, so that what the plugin posts in answer to the
// press (a move or size command, whose loop runs until a release) comes first.
void pressAndRelease(HWND window, POINT point, const Modifiers& modifiers, UINT down, UINT up, WPARAM button) {
    {
        HeldModifiers held(modifiers);
        SendMessageA(window, down, mouseKeys(modifiers, button), clientPoint(point));
    }
    PostMessageA(window, up, mouseKeys(modifiers, 0), clientPoint(point));
    pumpMessagesFor(SETTLE_MS);
}

struct KeyName {
    const char* name;
    WORD key;
};
const KeyName keyNames[] = {
    {"up", VK_UP},        {"down", VK_DOWN},     {"left", VK_LEFT},     {"right", VK_RIGHT},   {"home", VK_HOME},
    {"end", VK_END},      {"pageup", VK_PRIOR},  {"pagedown", VK_NEXT}, {"enter", VK_RETURN},  {"escape", VK_ESCAPE},
    {"space", VK_SPACE},  {"tab", VK_TAB},       {"delete", VK_DELETE}, {"backspace", VK_BACK}, {"insert", VK_INSERT},
    {"f1", VK_F1},        {"f2", VK_F2},         {"f3", VK_F3},         {"f4", VK_F4},         {"f5", VK_F5},
    {"f6", VK_F6},        {"f7", VK_F7},         {"f8", VK_F8},         {"f9", VK_F9},         {"f10", VK_F10},
    {"f11", VK_F11},      {"f12", VK_F12},
};

LPARAM keyParameter(WORD key, bool up) {
    UINT scan = MapVirtualKeyA(key, MAPVK_VK_TO_VSC);
    LPARAM value = 1 | (static_cast<LPARAM>(scan & 0xFF) << 16);
    if (up)
        value |= (1u << 30) | (1u << 31);
    return value;
}

} // namespace

bool routeKeyStateQueries(HMODULE module) {
    bool asyncRouted =
        routeImport(module, "user32.dll", "GetAsyncKeyState", reinterpret_cast<void*>(&hostGetAsyncKeyState)) != nullptr;
    bool syncRouted = routeImport(module, "user32.dll", "GetKeyState", reinterpret_cast<void*>(&hostGetKeyState)) != nullptr;
    return asyncRouted || syncRouted;
}

bool keyFromName(const std::string& name, WORD& key) {
    for (const KeyName& known : keyNames) {
        if (_stricmp(known.name, name.c_str()) == 0) {
            key = known.key;
            return true;
        }
    }
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
        key = static_cast<WORD>(std::toupper(static_cast<unsigned char>(name[0])));
        return true;
    }
    char* end = nullptr;
    long code = std::strtol(name.c_str(), &end, 10);
    if (!name.empty() && *end == '\0' && code > 0 && code < 256) {
        key = static_cast<WORD>(code);
        return true;
    }
    return false;
}

void mouseInput(HWND window, MouseAction action, POINT point, const Modifiers& modifiers) {
    switch (action) {
    case MouseAction::Click:
        pressAndRelease(window, point, modifiers, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON);
        break;
    case MouseAction::DoubleClick:
        // What Windows delivers for a double click on a CS_DBLCLKS window.
        pressAndRelease(window, point, modifiers, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON);
        pressAndRelease(window, point, modifiers, WM_LBUTTONDBLCLK, WM_LBUTTONUP, MK_LBUTTON);
        break;
    case MouseAction::RightClick:
        pressAndRelease(window, point, modifiers, WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON);
        break;
    case MouseAction::Press:
    case MouseAction::Release: {
        bool press = action == MouseAction::Press;
        {
            HeldModifiers held(modifiers);
            SendMessageA(window, press ? WM_LBUTTONDOWN : WM_LBUTTONUP, mouseKeys(modifiers, press ? MK_LBUTTON : 0),
                         clientPoint(point));
        }
        pumpMessagesFor(SETTLE_MS);
        break;
    }
    }
}

void dragInput(HWND window, POINT from, POINT to, const Modifiers& modifiers) {
    moveCursorTo(window, from);
    {
        HeldModifiers held(modifiers);
        SendMessageA(window, WM_LBUTTONDOWN, mouseKeys(modifiers, MK_LBUTTON), clientPoint(from));
    }
    // The loop takes the cursor position of each message, so the cursor moves before the post.
    moveCursorTo(window, to);
    PostMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, clientPoint(to));
    PostMessageA(window, WM_LBUTTONUP, 0, clientPoint(to));
    pumpMessagesFor(SETTLE_MS * 4);
}

void wheelInput(HWND window, int notches, const Modifiers& modifiers) {
    RECT client;
    GetClientRect(window, &client);
    POINT screen = {client.right / 2, client.bottom / 2};
    ClientToScreen(window, &screen);
    SetCursorPos(screen.x, screen.y);
    short delta = static_cast<short>(notches > 0 ? WHEEL_DELTA : -WHEEL_DELTA);
    {
        HeldModifiers held(modifiers);
        for (int i = 0; i < std::abs(notches); ++i) {
            // The wheel message carries screen coordinates.
            SendMessageA(window, WM_MOUSEWHEEL, MAKEWPARAM(mouseKeys(modifiers, 0), delta),
                         MAKELPARAM(static_cast<short>(screen.x), static_cast<short>(screen.y)));
        }
    }
    pumpMessagesFor(SETTLE_MS);
}

void hoverInput(HWND window, POINT point) {
    moveCursorTo(window, point);
    // What the system sends a window when the pointer moves over its client area.
    SendMessageA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    SendMessageA(window, WM_MOUSEMOVE, 0, clientPoint(point));
    pumpMessagesFor(SETTLE_MS);
}

void leaveInput() {
    // Where no plugin window lies in the host's layouts: the tips appear beside the pointer.
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    pumpMessagesFor(SETTLE_MS);
}

void keyInput(HWND window, WORD key, const Modifiers& modifiers) {
    {
        HeldModifiers held(modifiers);
        SendMessageA(window, WM_KEYDOWN, key, keyParameter(key, false));
        SendMessageA(window, WM_KEYUP, key, keyParameter(key, true));
    }
    pumpMessagesFor(SETTLE_MS);
}

} // namespace devhost
