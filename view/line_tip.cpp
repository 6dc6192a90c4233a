// line_tip.cpp — the tip window: its class, its one window and its painting. Everything here
// runs on the window thread.
#include "view/line_tip.h"

#include "kit/exception_barrier.h"
#include "kit/owners.h"
#include "frame/frame_state.h"

namespace {

const char* const TIP_CLASS = "SkimletTipClass";
// Beside the pointer, below its hot spot, so the tip never lies under the pointer itself.
const int POINTER_OFFSET = 20;
const int PADDING = 4;
const int MAX_WIDTH = 400;

HWND tip = nullptr;        // the tip window, null until first shown and after destroyLineTip
HINSTANCE tipClassOwner = nullptr; // the module the class is registered for, null when none
std::string shownText;

void paintTip(HWND window) {
    PaintSession paint(window);
    RECT client;
    GetClientRect(window, &client);
    FillRect(paint.get(), &client, GetSysColorBrush(COLOR_INFOBK));
    Selection font(paint.get(), hostView().font.get());
    SetBkMode(paint.get(), TRANSPARENT);
    SetTextColor(paint.get(), GetSysColor(COLOR_INFOTEXT));
    InflateRect(&client, -PADDING, -PADDING);
    DrawTextA(paint.get(), shownText.c_str(), static_cast<int>(shownText.size()), &client,
              DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS);
}

LRESULT CALLBACK tipProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
    return runBarred(LRESULT{0}, [&]() -> LRESULT {
        switch (message) {
        case WM_PAINT: paintTip(window); return 0;
        case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
        case WM_NCHITTEST: return HTTRANSPARENT; // the pointer passes through to what lies below
        }
        return DefWindowProcA(window, message, wp, lp);
    });
}

bool ensureTip(HWND owner) {
    // A tip goes with its owner: the slit, for a docked plugin, may have been destroyed first.
    if (tip && !IsWindow(tip))
        tip = nullptr;
    if (tip)
        return true;
    HINSTANCE instance = frameView().instance;
    if (!tipClassOwner) {
        WNDCLASSA tipClass = {};
        tipClass.style = CS_SAVEBITS;
        tipClass.lpfnWndProc = tipProc;
        tipClass.hInstance = instance;
        tipClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        tipClass.lpszClassName = TIP_CLASS;
        if (!RegisterClassA(&tipClass))
            return false;
        tipClassOwner = instance;
    }
    // Owned by the top-level window, which is the slit while the plugin is docked.
    tip = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, TIP_CLASS, "", WS_POPUP | WS_BORDER, 0, 0,
                          0, 0, GetAncestor(owner, GA_ROOT), nullptr, instance, nullptr);
    return tip != nullptr;
}

// The tip's outer size for the text: wrapped at MAX_WIDTH, no higher than the monitor.
SIZE tipSize(const RECT& work) {
    WindowDC screen(tip);
    Selection font(screen.get(), hostView().font.get());
    RECT text = {0, 0, MAX_WIDTH, 0};
    DrawTextA(screen.get(), shownText.c_str(), static_cast<int>(shownText.size()), &text,
              DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS);
    RECT outer = {0, 0, text.right + 2 * PADDING, text.bottom + 2 * PADDING};
    AdjustWindowRectEx(&outer, WS_POPUP | WS_BORDER, FALSE, WS_EX_TOOLWINDOW);
    SIZE size = {outer.right - outer.left, outer.bottom - outer.top};
    if (size.cx > work.right - work.left)
        size.cx = work.right - work.left;
    if (size.cy > work.bottom - work.top)
        size.cy = work.bottom - work.top;
    return size;
}

} // namespace

void showLineTip(HWND owner, const std::string& text, POINT screenPoint) {
    if (text.empty()) {
        hideLineTip();
        return;
    }
    if (!ensureTip(owner))
        return;
    shownText = text;
    SetWindowTextA(tip, shownText.c_str());
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoA(MonitorFromPoint(screenPoint, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    const SIZE size = tipSize(work);
    // Below the pointer when there is room, else above it; never beyond the monitor's edges.
    LONG x = screenPoint.x, y = screenPoint.y + POINTER_OFFSET;
    if (y + size.cy > work.bottom)
        y = screenPoint.y - POINTER_OFFSET / 2 - size.cy;
    if (x + size.cx > work.right)
        x = work.right - size.cx;
    if (x < work.left)
        x = work.left;
    if (y < work.top)
        y = work.top;
    SetWindowPos(tip, HWND_TOPMOST, x, y, size.cx, size.cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(tip, nullptr, TRUE);
}

void hideLineTip() {
    if (tip && IsWindowVisible(tip))
        ShowWindow(tip, SW_HIDE);
}

bool lineTipShown() {
    return tip && IsWindowVisible(tip);
}

void destroyLineTip() {
    if (tip && IsWindow(tip))
        DestroyWindow(tip);
    tip = nullptr;
    shownText.clear();
    if (tipClassOwner)
        UnregisterClassA(TIP_CLASS, tipClassOwner);
    tipClassOwner = nullptr;
}
