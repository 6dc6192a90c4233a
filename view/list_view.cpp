// list_view.cpp — the content's message hook and paint hook: the list of feed lines.
#include "view/list_view.h"

#include "engine/feed_lock.h"
#include "frame/content_hooks.h"
#include "frame/frame_state.h"
#include "engine/owners.h"
#include "frame/window_surface.h"
#include "view/browser_link.h"
#include "view/feed_settings_record.h"
#include "view/feed_store.h"
#include "view/list_navigation.h"

#include <shellapi.h>

#include <cstdint>
#include <cstring>

namespace {

ListViewState state = {-1, 0, {5, 2, 5, 2}, 0, 0, 0, 0};
GdiObject<HPEN> pen; // the separator pen

void layout(const WINDOWPOS& position) {
    if (position.flags & SWP_NOSIZE)
        return;
    const ListAreas areas = layoutListAreas(position.cx, position.cy, feedSettings().margin, state.innerPadding);
    state.listAreaWidth = areas.listAreaWidth;
    state.listAreaHeight = areas.listAreaHeight;
    state.textAreaWidth = areas.textAreaWidth;
    state.textAreaHeight = areas.textAreaHeight;
}

void openSelectedLink() {
    BrowserLink link;
    {
        FeedLock lock;
        if (state.selectedIndex < 0 || state.selectedIndex >= displayLineCount())
            return;
        const DisplayLine& line = displayLineAt(state.selectedIndex);
        if (!browserLink(line.link, line.linkCodePage, link))
            return;
    }
    ShellExecuteA(frameState()->window, "open", link.text, nullptr, nullptr, SW_SHOW);
}

bool onKeyDown(WPARAM key) {
    if (!isNavigationKey(key))
        return true;
    // Opening a link may deliver messages: the indices are taken after it.
    if (key == VK_RETURN)
        openSelectedLink();
    const bool controlHeld = (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0;
    {
        FeedLock lock;
        const ListExtent extent = {displayLineCount(), feedSettings().lineHeight, state.textAreaHeight};
        const ListPosition moved = positionAfterKey({state.selectedIndex, state.topIndex}, key, controlHeld, extent);
        state.selectedIndex = moved.selectedIndex;
        state.topIndex = moved.topIndex;
    }
    postRedraw();
    return true;
}

bool onWheel(WPARAM wp) {
    const short delta = static_cast<short>(HIWORD(wp));
    {
        FeedLock lock;
        state.topIndex = topAfterWheel(state.topIndex, delta, feedSettings().scrollSpeed, displayLineCount());
    }
    postRedraw();
    return true;
}

void paintTitleBar(HDC dc, const FeedSettings& settings, int32_t width) {
    RECT bar = {0, 0, width, settings.fontHeight};
    drawStyleGradient(dc, &bar, settings.selectStyle);
    SetBkMode(dc, TRANSPARENT);
    setStyleTextColor(dc, settings.selectStyle);
    bar.left = 5;
    DrawTextA(dc, "Skimlet", -1, &bar, DT_SINGLELINE | DT_VCENTER);
}

// Called with the feed lock held.
void paintLines(HDC dc, const ListViewState& view, const FeedSettings& settings) {
    const RECT& padding = view.innerPadding;
    const int64_t lineHeight = usableLineHeight(settings.lineHeight);
    const int32_t count = displayLineCount();
    // Rows below the text area's end are not drawn, so a row's top stays within 32 bits.
    for (int32_t i = view.topIndex; i < count && (int64_t{i} - view.topIndex) * lineHeight < view.textAreaHeight; ++i) {
        const int64_t row = int64_t{i} - view.topIndex;
        const DisplayLine& line = displayLineAt(i);
        const bool selected = i == view.selectedIndex;
        const int64_t rowTop = padding.top + row * lineHeight;
        RECT rect = {1, saturated(rowTop), view.listAreaWidth - 1, saturated(rowTop + lineHeight + 2)};
        if (selected)
            drawStyleGradient(dc, &rect, settings.selectStyle);
        rect.left += padding.left;
        rect.right -= padding.right;
        setStyleTextColor(dc, selected ? settings.selectStyle : settings.listStyle);
        DrawTextA(dc, line.title, static_cast<int>(std::strlen(line.title)), &rect, DT_SINGLELINE | DT_NOPREFIX);
        if (line.isHeader) {
            const int32_t y = saturated(rowTop + lineHeight);
            MoveToEx(dc, padding.left, y, nullptr);
            LineTo(dc, saturated(int64_t{padding.left} + view.textAreaWidth), y);
        }
        rect.top = saturated(int64_t{rect.top} + settings.fontHeight);
        rect.left += 20;
        setStyleTextColor(dc, selected ? settings.selectStyle : settings.descriptionStyle);
        DrawTextA(dc, line.description, -1, &rect, DT_WORDBREAK | DT_NOPREFIX);
    }
}

} // namespace

ListViewState& listViewState() {
    return state;
}

void replaceSeparatorPen(COLORREF colour) {
    pen.reset(); // the old pen goes before the new one is made
    pen.reset(CreatePen(PS_SOLID, 1, colour));
}

HPEN separatorPen() {
    return pen.get();
}

void releaseSeparatorPen() {
    pen.reset();
}

int32_t hitTestLine(int32_t x, int32_t y) {
    const PluginFrameState& frame = *frameState();
    const ListPlacement placement = {frame.width, frame.height, feedSettings().margin, state.innerPadding};
    FeedLock lock;
    return lineAtPoint(x, y, placement, feedSettings().lineHeight, state.topIndex, displayLineCount());
}

bool contentMessageHook(HWND, UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
    case WM_WINDOWPOSCHANGED:
        layout(*reinterpret_cast<const WINDOWPOS*>(lp));
        return false;
    case WM_KEYDOWN:
        return onKeyDown(wp);
    case WM_LBUTTONDOWN:
        state.selectedIndex = hitTestLine(LOWORD(lp), HIWORD(lp));
        return false;
    case WM_LBUTTONDBLCLK:
        openSelectedLink();
        return true;
    case WM_MOUSEWHEEL:
        return onWheel(wp);
    }
    return false;
}

void contentPaint(HDC dc) {
    const FeedSettings& settings = feedSettings();
    const ListViewState& view = state;
    if (settings.showTitlebar)
        paintTitleBar(dc, settings, frameState()->width);
    // A window smaller than its margins has no list to draw.
    if (view.listAreaWidth <= 0 || view.listAreaHeight <= 0)
        return;

    MemoryDC memory(dc);
    // The off-screen picture of the list area, made and released within one paint.
    GdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(dc, view.listAreaWidth, view.listAreaHeight));
    if (!memory.get() || !bitmap.get())
        return;
    Selection bitmapSelection(memory.get(), bitmap.get());
    RECT area = {0, 0, view.listAreaWidth, view.listAreaHeight};
    if (frameState()->sctEnabled)
        FillRect(memory.get(), &area, colorKeyBrush().get());
    else
        drawStyleGradient(memory.get(), &area, settings.listStyle);
    {
        Selection fontSelection(memory.get(), hostState()->font.get());
        Selection penSelection(memory.get(), pen.get());
        SetBkMode(memory.get(), TRANSPARENT);
        FeedLock lock;
        paintLines(memory.get(), view, settings);
    }
    BitBlt(dc, settings.margin.left, settings.margin.top, view.listAreaWidth, view.listAreaHeight, memory.get(), 0, 0,
           SRCCOPY);
}
