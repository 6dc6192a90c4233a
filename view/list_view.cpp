// list_view.cpp — the content's message hook and paint hook: the list of feed lines.
#include "view/list_view.h"

#include "engine/feed_lock.h"
#include "frame/content_hooks.h"
#include "frame/frame_state.h"
#include "frame/gdi_objects.h"
#include "frame/window_surface.h"
#include "view/browser_link.h"
#include "view/feed_settings_record.h"
#include "view/feed_store.h"

#include <shellapi.h>

#include <cstdint>
#include <cstring>

namespace {

ListViewState state = {-1, 0, {5, 2, 5, 2}, 0, 0, 0, 0};

// The off-screen picture of the list area, made and released within one paint.
class ListBitmap {
public:
    ListBitmap(HDC dc, int32_t width, int32_t height) : bitmap(CreateCompatibleBitmap(dc, width, height)) {}
    ~ListBitmap() {
        if (bitmap)
            DeleteObject(bitmap);
    }
    ListBitmap(const ListBitmap&) = delete;
    ListBitmap& operator=(const ListBitmap&) = delete;
    HBITMAP get() const { return bitmap; }

private:
    HBITMAP bitmap;
};

// Sizes, margins, indices and steps are any 32-bit values: their sums and products are taken in
// 64 bits, where they cannot overflow, and brought back to 32 bits only through these two.
int32_t saturated(int64_t value) {
    if (value > INT32_MAX)
        return INT32_MAX;
    return value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

int32_t clampIndex(int64_t index, int32_t count) {
    if (index > count - 1)
        index = count - 1;
    return index < 0 ? 0 : static_cast<int32_t>(index);
}

void layout(const WINDOWPOS& position) {
    if (position.flags & SWP_NOSIZE)
        return;
    const FeedMargins& margin = feedSettings().margin;
    const RECT& padding = state.innerPadding;
    state.listAreaWidth = saturated(int64_t{position.cx} - margin.left - margin.right);
    state.listAreaHeight = saturated(int64_t{position.cy} - margin.top - margin.bottom);
    state.textAreaWidth = saturated(int64_t{state.listAreaWidth} - padding.left - padding.right);
    state.textAreaHeight = saturated(int64_t{state.listAreaHeight} - padding.top - padding.bottom);
}

void openSelectedLink() {
    BrowserLink link;
    {
        FeedLock lock;
        if (state.selectedIndex < 0 || state.selectedIndex >= displayLineCount())
            return;
        if (!browserLink(displayLineAt(state.selectedIndex).link, link))
            return;
    }
    ShellExecuteA(frameState()->window, "open", link.text, nullptr, nullptr, SW_SHOW);
}

bool controlHeld() {
    return (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0;
}

// The settings read keeps the line height at 1 or more; a record not yet read has 0.
int64_t usableLineHeight() {
    const int32_t height = feedSettings().lineHeight;
    return height > 0 ? height : 1;
}

bool onKeyDown(WPARAM key) {
    // Opening a link may deliver messages: the indices are taken after it.
    if (key == VK_RETURN)
        openSelectedLink();
    const int64_t lineHeight = usableLineHeight();
    const int64_t page = state.textAreaHeight / lineHeight;
    int64_t selected = state.selectedIndex;
    int64_t top = state.topIndex;
    switch (key) {
    case VK_RETURN: break;
    case VK_PRIOR: selected -= page; break;
    case VK_NEXT: selected += page; break;
    case VK_HOME: selected = 0; break;
    case VK_UP:
        if (controlHeld())
            top -= 1;
        else
            selected -= 1;
        break;
    case VK_DOWN:
        if (controlHeld())
            top += 1;
        else
            selected += 1;
        break;
    case VK_END: {
        FeedLock lock;
        selected = displayLineCount() - 1;
        break;
    }
    default:
        return true;
    }
    {
        FeedLock lock;
        const int32_t count = displayLineCount();
        selected = clampIndex(selected, count);
        if (selected < top)
            top = selected;
        if ((selected - top + 1) * lineHeight > state.textAreaHeight)
            top = selected - state.textAreaHeight / lineHeight + 1;
        state.selectedIndex = static_cast<int32_t>(selected);
        state.topIndex = clampIndex(top, count);
    }
    requestRedraw();
    return true;
}

bool onWheel(WPARAM wp) {
    const short delta = static_cast<short>(HIWORD(wp));
    const int64_t speed = feedSettings().scrollSpeed;
    const int64_t top = state.topIndex + (delta > 0 ? -speed : speed);
    {
        FeedLock lock;
        state.topIndex = clampIndex(top, displayLineCount());
    }
    requestRedraw();
    return true;
}

void paintTitleBar(HDC dc) {
    const FeedSettings& settings = feedSettings();
    RECT bar = {0, 0, frameState()->width, settings.fontHeight};
    drawStyleGradient(dc, &bar, settings.selectStyle);
    SetBkMode(dc, TRANSPARENT);
    setStyleTextColor(dc, settings.selectStyle);
    bar.left = 5;
    DrawTextA(dc, "Skimlet", -1, &bar, DT_SINGLELINE | DT_VCENTER);
}

void paintLines(HDC dc) {
    const FeedSettings& settings = feedSettings();
    const RECT& padding = state.innerPadding;
    const int64_t lineHeight = usableLineHeight();
    const int32_t count = displayLineCount();
    // Rows below the text area's end are not drawn, so a row's top stays within 32 bits.
    for (int32_t i = state.topIndex; i < count && (int64_t{i} - state.topIndex) * lineHeight < state.textAreaHeight; ++i) {
        const int64_t row = int64_t{i} - state.topIndex;
        const DisplayLine& line = displayLineAt(i);
        const bool selected = i == state.selectedIndex;
        const int64_t rowTop = padding.top + row * lineHeight;
        RECT rect = {1, saturated(rowTop), state.listAreaWidth - 1, saturated(rowTop + lineHeight + 2)};
        if (selected)
            drawStyleGradient(dc, &rect, settings.selectStyle);
        rect.left += padding.left;
        rect.right -= padding.right;
        setStyleTextColor(dc, selected ? settings.selectStyle : settings.listStyle);
        DrawTextA(dc, line.title, static_cast<int>(std::strlen(line.title)), &rect, DT_SINGLELINE | DT_NOPREFIX);
        if (line.isHeader) {
            const int32_t y = saturated(rowTop + lineHeight);
            MoveToEx(dc, padding.left, y, nullptr);
            LineTo(dc, saturated(int64_t{padding.left} + state.textAreaWidth), y);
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

int32_t hitTestLine(int32_t x, int32_t y) {
    const FeedMargins& margin = feedSettings().margin;
    const RECT& padding = state.innerPadding;
    const PluginFrameState& frame = *frameState();
    const int64_t textTop = int64_t{margin.top} + padding.top;
    if (x <= margin.left || y <= textTop || x >= int64_t{frame.width} - margin.right ||
        y >= int64_t{frame.height} - margin.bottom - padding.bottom)
        return -1;
    const int64_t index = (y - textTop) / usableLineHeight() + state.topIndex;
    FeedLock lock;
    return index >= 0 && index < displayLineCount() ? static_cast<int32_t>(index) : -1;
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
    if (settings.showTitlebar)
        paintTitleBar(dc);
    // A window smaller than its margins has no list to draw.
    if (state.listAreaWidth <= 0 || state.listAreaHeight <= 0)
        return;

    MemoryDC memory(dc);
    ListBitmap bitmap(dc, state.listAreaWidth, state.listAreaHeight);
    if (!memory.get() || !bitmap.get())
        return;
    Selection bitmapSelection(memory.get(), bitmap.get());
    RECT area = {0, 0, state.listAreaWidth, state.listAreaHeight};
    if (frameState()->sctEnabled)
        FillRect(memory.get(), &area, *colorKeyBrush());
    else
        drawStyleGradient(memory.get(), &area, settings.listStyle);
    {
        Selection fontSelection(memory.get(), hostState()->font);
        Selection penSelection(memory.get(), settings.separatorPen);
        SetBkMode(memory.get(), TRANSPARENT);
        FeedLock lock;
        paintLines(memory.get());
    }
    BitBlt(dc, settings.margin.left, settings.margin.top, state.listAreaWidth, state.listAreaHeight, memory.get(), 0, 0,
           SRCCOPY);
}
