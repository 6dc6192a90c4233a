// window_proc.cpp — dispatches the plugin window's messages: registration with the host,
// painting, position tracking, modifier clicks, the menu, reconfiguration and broadcasts.
#include "window_proc.h"

#include "base_settings.h"
#include "broadcast_dispatch.h"
#include "content_hooks.h"
#include "core_menu.h"
#include "frame_state.h"
#include "host_functions.h"
#include "host_interface.h"
#include "host_messages.h"
#include "kit/exception_barrier.h"
#include "window_placement.h"
#include "window_surface.h"

namespace {
// SC_MOVE and SC_SIZE with the hit codes of the caption and the bottom-right corner.
const WPARAM SYSCOMMAND_DRAG_MOVE = 0xF012;
const WPARAM SYSCOMMAND_SIZE_BOTTOM_RIGHT = 0xF008;

// The window field is not set yet while WM_CREATE runs: use the handle given.
void onCreate(HWND window) {
    registerWithHost(window);
    host().MakeSticky(window);
}

void trackPosition(const WINDOWPOS& position) {
    PluginFrameState* frame = frameState();
    // While docked the position is the slit's business.
    if (!slitWindow() && !(position.flags & SWP_NOMOVE)) {
        frame->x = position.x;
        frame->y = position.y;
    }
    if (position.flags & SWP_NOSIZE)
        return;
    frame->width = position.cx;
    frame->height = position.cy;
    requestRedraw();
}

bool keyDown(int key) {
    return (GetAsyncKeyState(key) & 0x8000) != 0;
}

void onLeftButtonDown(HWND window) {
    SetFocus(window);
    if (keyDown(VK_CONTROL))
        PostMessageA(window, WM_SYSCOMMAND, SYSCOMMAND_DRAG_MOVE, 0);
    else if (keyDown(VK_MENU))
        PostMessageA(window, WM_SYSCOMMAND, SYSCOMMAND_SIZE_BOTTOM_RIGHT, 0);
    else
        requestRedraw();
}

void onExitSizeMove(HWND window) {
    if (slitWindow())
        tellSlit(slitWindow(), SLIT_MSG_UPDATE, window);
}

void onReconfigure() {
    readBaseSettings();
    applyPlacement();
}
}

namespace {
LRESULT dispatchMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (contentMessageHook(window, message, wParam, lParam))
        return 0;
    switch (message) {
    case WM_CREATE:            onCreate(window); return 0;
    case WM_PAINT:             paintWindow(); return 0;
    case WM_CLOSE:             return 0;
    case WM_WINDOWPOSCHANGED:  trackPosition(*reinterpret_cast<const WINDOWPOS*>(lParam)); return 0;
    case WM_LBUTTONDOWN:       onLeftButtonDown(window); return 0;
    case WM_RBUTTONUP:         showCoreMenu(); return 0;
    case WM_EXITSIZEMOVE:      onExitSizeMove(window); return 0;
    case HOST_MSG_RECONFIGURE: onReconfigure(); return 0;
    case HOST_MSG_BROADCAST:   dispatchBroadcast(reinterpret_cast<const char*>(lParam)); return 0;
    case FRAME_MSG_REDRAW:     carryOutPostedRedraw(); return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
}

// A message whose handling threw is answered as handled.
LRESULT CALLBACK pluginWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return runBarred(LRESULT{0}, [&] { return dispatchMessage(window, message, wParam, lParam); });
}
