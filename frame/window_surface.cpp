// window_surface.cpp — composes, caches and presents the plugin window's picture. The cached
// surface and the content's painting live on the window thread only.
#include "window_surface.h"

#include "content_hooks.h"
#include "frame_state.h"
#include "host_functions.h"
#include "kit/owners.h"

namespace {
volatile LONG redrawPosted = 0; // 1 while a FRAME_MSG_REDRAW is on its way; coalesces requests

// A window belongs to the thread that created it, so comparing that thread's id with the caller's
// tells whether the surface may be touched here.
bool onWindowThread(HWND window) {
    return GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId();
}

// The surface is dropped before the window is looked at, so a stale picture is gone even when
// there is no window to show a new one.
void redrawOnWindowThread() {
    PluginFrameState* frame = frameState();
    frame->surface.reset();
    // Without a window an invalidation would reach every window on the desktop.
    if (!frame->window)
        return;
    // A layered window fed by UpdateLayeredWindow has to be handed its new picture at once. A
    // plain window is only invalidated: the WM_PAINT that follows finds no cached surface and
    // composes one in paintWindow. FALSE leaves out the background erase, as the copy covers the
    // area anyway.
    if (frame->alphaEnabled || frame->sctEnabled)
        presentLayered();
    else
        InvalidateRect(frame->window, nullptr, FALSE);
}

// Answers null on failure; otherwise the caller owns the bitmap. The pixel pointer is not kept,
// because all drawing goes through GDI.
HBITMAP createSurface(HDC dc, int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height; // positive: rows bottom-up
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    return CreateDIBSection(dc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
}

void postRedrawTo(HWND window) {
    // The exchange answers the old value: the first request gets 0 and posts, a second one gets 1
    // and stops there. When posting fails the flag goes back to 0, or later requests would wait
    // for a message that never comes.
    if (InterlockedExchange(&redrawPosted, 1) == 0 && !PostMessageA(window, FRAME_MSG_REDRAW, 0, 0))
        InterlockedExchange(&redrawPosted, 0);
}
} // namespace

void requestRedraw() {
    HWND window = frameView().window;
    if (!window || onWindowThread(window)) {
        redrawOnWindowThread();
        return;
    }
    postRedrawTo(window);
}

void postRedraw() {
    HWND window = frameView().window;
    // There is no queue to post to without a window; redrawOnWindowThread then just drops the
    // surface and returns.
    if (!window) {
        redrawOnWindowThread();
        return;
    }
    postRedrawTo(window);
}

void carryOutPostedRedraw() {
    // Cleared before composing: a request made from now on sees it and posts again.
    InterlockedExchange(&redrawPosted, 0);
    redrawOnWindowThread();
}

void resetPostedRedraw() {
    InterlockedExchange(&redrawPosted, 0);
}

bool composeSurface(HDC dc) {
    PluginFrameState* frame = frameState();
    // Nothing is drawn for an empty window; the next paint or redraw tries again.
    if (frame->width <= 0 || frame->height <= 0)
        return false;
    // The new bitmap is stored before drawing starts, and replaces whatever surface was cached.
    frame->surface.reset(createSurface(dc, frame->width, frame->height));
    if (!frame->surface.get())
        return false;
    // The selections end in reverse order when the function returns, which frees the bitmap from
    // dc. GDI lets a bitmap be selected into one device context at a time, and both callers select
    // it again for their copy.
    Selection surface(dc, frame->surface.get());

    RECT whole = {0, 0, frame->width, frame->height};
    if (!fillBackground(dc, &whole, colorKeyFill(), frame->windowStyle))
        FillRect(dc, &whole, GetSysColorBrush(COLOR_WINDOW));
    Selection font(dc, hostView().font.get());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, windowTextColour());
    contentPaint(dc);
    return true;
}

void paintWindow() {
    const PluginFrameState& frame = frameView();
    PaintSession paint(frame.window);
    MemoryDC memory(paint.get());
    // A surface still in the cache is copied without composing, so a window that is merely
    // uncovered costs one BitBlt. Composing happens only after a redraw request has dropped the
    // surface.
    if (!frame.surface.get() && !composeSurface(memory.get()))
        return;
    Selection surface(memory.get(), frame.surface.get());
    const RECT& area = paint.area();
    BitBlt(paint.get(), area.left, area.top, area.right - area.left, area.bottom - area.top, memory.get(), area.left,
           area.top, SRCCOPY);
}

void presentLayered() {
    const PluginFrameState& frame = frameView();
    WindowDC screen;
    MemoryDC memory(screen.get());
    // Unlike paintWindow this composes each time, so it never presents a cached picture.
    if (!composeSurface(memory.get()))
        return;
    Selection surface(memory.get(), frame.surface.get());

    SIZE size = {frame.width, frame.height};
    POINT origin = {0, 0};
    // Colour-key transparency wins when both modes are on; alphaValue then has no effect. The null
    // position in both calls leaves the window where it is.
    if (frame.sctEnabled) {
        UpdateLayeredWindow(frame.window, screen.get(), nullptr, &size, memory.get(), &origin, frame.sctColor, nullptr,
                            ULW_COLORKEY);
    } else {
        // Only the low byte of alphaValue counts: 128 is about half transparent, and 300 would
        // become 44. The last field is 0, so the bitmap's own alpha bytes are ignored and one
        // value holds for the whole window.
        BLENDFUNCTION blend = {AC_SRC_OVER, 0, static_cast<BYTE>(frame.alphaValue & 0xFF), 0};
        UpdateLayeredWindow(frame.window, screen.get(), nullptr, &size, memory.get(), &origin, 0, &blend, ULW_ALPHA);
    }
}

void drawStyleGradient(HDC dc, RECT* rect, StyleElement* element) {
    if (element)
        host().MakeStyleGradient(dc, rect, element, true);
}

COLORREF windowTextColour() {
    const StyleElement* style = frameView().windowStyle;
    return style ? style->textColor : GetSysColor(COLOR_WINDOWTEXT);
}

void setStyleTextColor(HDC dc, StyleElement* element) {
    if (element)
        SetTextColor(dc, element->textColor);
}

// The key brush goes before the style: an area filled with a gradient would not match the key
// colour and would stay opaque.
bool fillBackground(HDC dc, RECT* area, HBRUSH colorKey, StyleElement* style) {
    if (colorKey)
        FillRect(dc, area, colorKey);
    else if (style)
        drawStyleGradient(dc, area, style);
    else
        return false;
    return true;
}

HBRUSH colorKeyFill() {
    return frameView().sctEnabled ? colorKeyBrush().get() : nullptr;
}
