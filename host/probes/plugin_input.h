// plugin_input.h — mouse and key input delivered to a plugin window as a person would cause it,
// with Ctrl and Alt held so that the plugin's key-state queries report them down. Each call
// pumps messages afterwards, so the plugin has handled the input when it returns.
#pragma once

#include <windows.h>

#include <string>

namespace devhost {

struct Modifiers {
    bool ctrl = false;
    bool alt = false;
};

enum class MouseAction {
    Click,       // WM_LBUTTONDOWN, WM_LBUTTONUP
    DoubleClick, // down, up, WM_LBUTTONDBLCLK, up
    RightClick,  // WM_RBUTTONDOWN, WM_RBUTTONUP
    Press,       // WM_LBUTTONDOWN alone
    Release,     // WM_LBUTTONUP alone
};

// Lets the host answer module's GetAsyncKeyState and GetKeyState for the keys it holds; every
// other answer is the system's. loadPlugin does this for each plugin.
bool routeKeyStateQueries(HMODULE module);

// point is in client coordinates. A press is sent and its release posted, so that a move or
// size loop the plugin starts in answer to the press ends with that release.
void mouseInput(HWND window, MouseAction action, POINT point, const Modifiers& modifiers);
// Press with the modifiers at from, move to to, release: drives the plugin's move or size loop,
// which follows the cursor, so the cursor is moved too.
void dragInput(HWND window, POINT from, POINT to, const Modifiers& modifiers);
// WM_MOUSEWHEEL at the window's centre, one notch of 120 per count: positive up, negative down.
void wheelInput(HWND window, int notches, const Modifiers& modifiers);
// Moves the cursor to point and sends what the system sends for a pointer that moves there:
// WM_SETCURSOR (client area), then WM_MOUSEMOVE.
void hoverInput(HWND window, POINT point);
// Moves the cursor off the window, to the screen's bottom-right corner; a plugin that tracks the
// pointer learns it from the system (WM_MOUSELEAVE), as it would from a person's move.
void leaveInput();
// WM_KEYDOWN then WM_KEYUP for key.
void keyInput(HWND window, WORD key, const Modifiers& modifiers);

// "up", "pagedown", "f5", "enter", a letter or digit, or a decimal key code.
bool keyFromName(const std::string& name, WORD& key);

} // namespace devhost
