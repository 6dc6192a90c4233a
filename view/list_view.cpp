// list_view.cpp — the content's message hook and paint hook: the list of feed lines.
#include "view/list_view.h"

#include "engine/display_list.h"
#include "engine/feed_lock.h"
#include "frame/content_hooks.h"
#include "frame/frame_state.h"
#include "frame/window_surface.h"
#include "frame/gdi_objects.h"
#include "view/browser_link.h"
#include "view/feed_settings_record.h"

#include <shellapi.h>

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

int32_t clampIndex(int32_t index, int32_t count) {
    if (index > count - 1)
        index = count - 1;
    return index < 0 ? 0 : index;
}

void layout(const WINDOWPOS& position) {
    if (position.flags & SWP_NOSIZE)
        return;
    const FeedMargins& margin = feedSettings().margin;
    state.listAreaWidth = position.cx - margin.left - margin.right;
    state.listAreaHeight = position.cy - margin.top - margin.bottom;
    state.textAreaWidth = state.listAreaWidth - state.innerPadding.left - state.innerPadding.right;
    state.textAreaHeight = state.listAreaHeight - state.innerPadding.top - state.innerPadding.bottom;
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

bool onKeyDown(WPARAM key) {
    const int32_t lineHeight = feedSettings().lineHeight;
    const int32_t page = state.textAreaHeight / lineHeight;
    switch (key) {
    case VK_RETURN: openSelectedLink(); break;
    case VK_PRIOR: state.selectedIndex -= page; break;
    case VK_NEXT: state.selectedIndex += page; break;
    case VK_HOME: state.selectedIndex = 0; break;
    case VK_UP:
        if (controlHeld())
            state.topIndex -= 1;
        else
            state.selectedIndex -= 1;
        break;
    case VK_DOWN:
        if (controlHeld())
            state.topIndex += 1;
        else
            state.selectedIndex += 1;
        break;
    case VK_END: {
        FeedLock lock;
        state.selectedIndex = displayLineCount() - 1;
        break;
    }
    default:
        return true;
    }
    {
        FeedLock lock;
        const int32_t count = displayLineCount();
        state.selectedIndex = clampIndex(state.selectedIndex, count);
        if (state.selectedIndex < state.topIndex)
            state.topIndex = state.selectedIndex;
        if ((state.selectedIndex - state.topIndex + 1) * lineHeight > state.textAreaHeight)
            state.topIndex = state.selectedIndex - state.textAreaHeight / lineHeight + 1;
        state.topIndex = clampIndex(state.topIndex, count);
    }
    requestRedraw();
    return true;
}

bool onWheel(WPARAM wp) {
    const short delta = static_cast<short>(HIWORD(wp));
    const int32_t speed = feedSettings().scrollSpeed;
    state.topIndex += delta > 0 ? -speed : speed;
    {
        FeedLock lock;
        state.topIndex = clampIndex(state.topIndex, displayLineCount());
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
    const int32_t count = displayLineCount();
    for (int32_t i = state.topIndex; i < count && (i - state.topIndex) * settings.lineHeight < state.textAreaHeight; ++i) {
        const int32_t row = i - state.topIndex;
        const DisplayLine& line = displayLineAt(i);
        const bool selected = i == state.selectedIndex;
        const int32_t rowTop = state.innerPadding.top + row * settings.lineHeight;
        RECT rect = {1, rowTop, state.listAreaWidth - 1, rowTop + settings.lineHeight + 2};
        if (selected)
            drawStyleGradient(dc, &rect, settings.selectStyle);
        rect.left += state.innerPadding.left;
        rect.right -= state.innerPadding.right;
        setStyleTextColor(dc, selected ? settings.selectStyle : settings.listStyle);
        DrawTextA(dc, line.title, static_cast<int>(std::strlen(line.title)), &rect, DT_SINGLELINE | DT_NOPREFIX);
        if (line.isHeader) {
            const int32_t y = rowTop + settings.lineHeight;
            MoveToEx(dc, state.innerPadding.left, y, nullptr);
            LineTo(dc, state.innerPadding.left + state.textAreaWidth, y);
        }
        rect.top += settings.fontHeight;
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
    const FeedSettings& settings = feedSettings();
    const FeedMargins& margin = settings.margin;
    const PluginFrameState& frame = *frameState();
    if (x <= margin.left || y <= margin.top + state.innerPadding.top || x >= frame.width - margin.right ||
        y >= frame.height - margin.bottom - state.innerPadding.bottom)
        return -1;
    const int32_t index = (y - margin.top - state.innerPadding.top) / settings.lineHeight + state.topIndex;
    FeedLock lock;
    return index < displayLineCount() ? index : -1;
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
