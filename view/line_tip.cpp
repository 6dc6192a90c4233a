// line_tip.cpp — the tip window: its class, its one window and its painting. Everything here
// runs on the window thread.
#include "view/line_tip.h"

#include "frame/frame_state.h"
#include "kit/exception_barrier.h"
#include "kit/owners.h"

namespace {

const char* const TIP_CLASS = "SkimletTipClass";
// Beside the pointer, below its hot spot, so the tip never lies under the pointer itself.
const int POINTER_OFFSET = 20;
const int PADDING = 4;
const int MAX_WIDTH = 400;

Window tip;           // null until first shown and after destroyLineTip
WindowClass tipClass; // registered with the first tip, for the plugin's module
std::string shownText;

// A tip goes with its owner: the slit, for a docked plugin, may have been destroyed first.
void forgetDestroyedTip() {
    if (tip.get() && !IsWindow(tip.get()))
        tip.release();
}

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
    forgetDestroyedTip();
    if (tip.get())
        return true;
    HINSTANCE instance = frameView().instance;
    if (!tipClass.registered()) {
        WNDCLASSA wanted = {};
        wanted.style = CS_SAVEBITS;
        wanted.lpfnWndProc = tipProc;
        wanted.hInstance = instance;
        wanted.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wanted.lpszClassName = TIP_CLASS;
        if (!tipClass.registerClass(wanted))
            return false;
    }
    // Owned by the top-level window, which is the slit while the plugin is docked.
    tip.reset(CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, TIP_CLASS, "", WS_POPUP | WS_BORDER,
                              0, 0, 0, 0, GetAncestor(owner, GA_ROOT), nullptr, instance, nullptr));
    return tip.get() != nullptr;
}

// The tip's outer size for the text: wrapped at MAX_WIDTH, no higher than the monitor.
SIZE tipSize(const RECT& work) {
    WindowDC screen(tip.get());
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
    SetWindowTextA(tip.get(), shownText.c_str());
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
    SetWindowPos(tip.get(), HWND_TOPMOST, x, y, size.cx, size.cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(tip.get(), nullptr, TRUE);
}

void hideLineTip() {
    if (tip.get() && IsWindowVisible(tip.get()))
        ShowWindow(tip.get(), SW_HIDE);
}

bool lineTipShown() {
    return tip.get() && IsWindowVisible(tip.get());
}

void destroyLineTip() {
    forgetDestroyedTip();
    tip.reset();
    shownText.clear();
    tipClass.unregister();
}
