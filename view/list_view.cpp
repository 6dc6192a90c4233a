// list_view.cpp — the content's message hook and paint hook: the list of feed lines, the line
// under the pointer with its tip, and the drawing objects the list is painted with.
#include "view/list_view.h"

#include "engine/feed_lock.h"
#include "frame/content_hooks.h"
#include "frame/frame_state.h"
#include "frame/identity.h"
#include "kit/owners.h"
#include "engine/update_worker.h"
#include "frame/window_surface.h"
#include "view/browser_link.h"
#include "view/feed_settings_record.h"
#include "view/feed_store.h"
#include "view/line_tip.h"
#include "view/line_tip_text.h"
#include "view/list_navigation.h"

#include <shellapi.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

ListViewState state = {-1, 0, {5, 2, 5, 2}, 0, 0, 0, 0};
GdiObject<HPEN> pen; // the separator pen
// Made from the frame font by every settings read: headers in bold, the hovered link underlined.
GdiObject<HFONT> boldFont;
GdiObject<HFONT> underlinedFont;
GdiObject<HFONT> boldUnderlinedFont;
std::string lastRow;        // a description's last row, kept so that painting allocates nothing
int32_t hoverIndex = -1;    // the line under the pointer, -1 for none
bool trackingLeave = false; // a WM_MOUSELEAVE is asked for

// The tip comes after the pointer has rested this long on a line, as the system's tips do; once
// shown it follows the pointer from line to line at once.
const UINT_PTR TIP_TIMER = 0x534B; // of the plugin window; the frame sets no window timers
const UINT TIP_DELAY_MS = 400;
Timer tipTimer; // runs from the pointer's rest on a line until the tip shows or the pointer moves on

// A description is drawn row by row; no row can show more characters than it has pixels, so
// longer texts are measured only that far.
size_t measuredLength(const char* text, int32_t width) {
    const size_t bound = width > 0 ? static_cast<size_t>(width) * 2 + 16 : 16;
    return strnlen(text, bound);
}

bool isBreak(char c) {
    return c == '\n' || c == '\r';
}

// Word-wraps text onto rows of rowHeight from rect's top, as many as start above areaBottom
// (a description may have more rows than the list area shows); the last row that is cut ends in
// an ellipsis, as the titles do.
void drawWrapped(HDC dc, const char* text, const RECT& rect, int32_t descriptionRows, int32_t rowHeight,
                 int32_t areaBottom) {
    const int32_t width = rect.right - rect.left;
    if (width <= 0 || rowHeight <= 0 || areaBottom <= rect.top)
        return;
    const int64_t startingInArea = (int64_t{areaBottom} - rect.top + rowHeight - 1) / rowHeight;
    const int32_t rows = static_cast<int32_t>(descriptionRows < startingInArea ? descriptionRows : startingInArea);
    for (int32_t row = 0; row < rows && *text; ++row) {
        const int64_t top = int64_t{rect.top} + int64_t{row} * rowHeight;
        RECT line = {rect.left, saturated(top), rect.right, saturated(top + rowHeight)};
        const size_t length = measuredLength(text, width);
        if (row == rows - 1) {
            // The last row shows what is left on one line; line breaks there read as blanks.
            lastRow.assign(text, length);
            for (char& c : lastRow)
                if (isBreak(c) || c == '\t')
                    c = ' ';
            if (text[length])
                lastRow += "...";
            DrawTextA(dc, lastRow.c_str(), static_cast<int>(lastRow.size()), &line,
                      DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
            return;
        }
        int fit = 0;
        SIZE extent;
        GetTextExtentExPointA(dc, text, static_cast<int>(length), width, &fit, nullptr, &extent);
        size_t end = fit > 0 ? static_cast<size_t>(fit) : 1;
        for (size_t i = 0; i < end; ++i) {
            if (isBreak(text[i])) {
                end = i;
                break;
            }
        }
        // A row that would cut a word ends at the word's start, unless the word fills the row.
        if (end < length && !isBreak(text[end]) && text[end] != ' ') {
            size_t blank = end;
            while (blank > 0 && text[blank - 1] != ' ')
                --blank;
            if (blank > 0)
                end = blank;
        }
        DrawTextA(dc, text, static_cast<int>(end), &line, DT_SINGLELINE | DT_NOPREFIX);
        text += end;
        if (*text == '\r')
            ++text;
        if (*text == '\n' || *text == ' ')
            ++text;
    }
}

FeedMargins laidMargins() {
    const FeedSettings& settings = feedSettings();
    return listMargins(settings.margin, settings.showTitlebar, settings.fontHeight);
}

void layOut(int32_t width, int32_t height) {
    const ListAreas areas = layoutListAreas(width, height, laidMargins(), state.innerPadding);
    state.listAreaWidth = areas.listAreaWidth;
    state.listAreaHeight = areas.listAreaHeight;
    state.textAreaWidth = areas.textAreaWidth;
    state.textAreaHeight = areas.textAreaHeight;
}

void layout(const WINDOWPOS& position) {
    if (position.flags & SWP_NOSIZE)
        return;
    layOut(position.cx, position.cy);
}

// Called with the feed lock held.
ListExtent currentExtent() {
    return {displayLineCount(), feedSettings().lineHeight, state.textAreaHeight};
}

// Called with the feed lock held.
bool opensLink(int32_t index) {
    if (index < 0 || index >= displayLineCount())
        return false;
    const DisplayLine& line = displayLineAt(index);
    BrowserLink link;
    return browserLink(line.link, line.linkCodePage, link);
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

// The feed whose header is display line index: headers come one per enabled feed, in order.
// Called with the feed lock held.
const Feed* feedOfHeader(int32_t index) {
    int32_t header = -1;
    for (int32_t i = 0; i <= index; ++i)
        header += displayLineAt(i).isHeader ? 1 : 0;
    const FeedList& feeds = feedList();
    for (int32_t i = 0; i < feeds.count(); ++i) {
        if (feeds.at(i).enabled && header-- == 0)
            return &feeds.at(i);
    }
    return nullptr;
}

std::string tipTextOf(int32_t index) {
    FeedLock lock;
    if (index < 0 || index >= displayLineCount())
        return std::string();
    const DisplayLine& line = displayLineAt(index);
    if (!line.isHeader)
        return itemTipText(line.title, line.description);
    const Feed* feed = feedOfHeader(index);
    return feed ? headerTipText(*feed) : std::string();
}

void showTipOfHover(HWND window) {
    POINT pointer;
    GetCursorPos(&pointer);
    showLineTip(window, tipTextOf(hoverIndex), pointer);
}

// The pointer now rests on line index (-1: none): the highlight and the tip follow it. From
// the stop on, until the next start, no tip is made: the stop has destroyed it for good.
void hoverOver(HWND window, int32_t index) {
    if (updateShutdownBegun())
        index = -1;
    if (index == hoverIndex)
        return;
    hoverIndex = index;
    postRedraw();
    if (index < 0) {
        tipTimer.stop();
        hideLineTip();
    } else if (lineTipShown()) {
        showTipOfHover(window);
    } else {
        tipTimer.start(window, TIP_TIMER, TIP_DELAY_MS);
    }
}

void onMouseMove(HWND window, LPARAM lp) {
    if (!trackingLeave) {
        TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, window, 0};
        trackingLeave = TrackMouseEvent(&track) != FALSE;
    }
    hoverOver(window, hitTestLine(static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))));
}

void onMouseLeave(HWND window) {
    trackingLeave = false;
    hoverOver(window, -1);
}

// After a scroll another line lies under a pointer that did not move.
void hoverUnderPointer(HWND window) {
    POINT pointer;
    // Only while the pointer is over the window.
    if (!trackingLeave || !GetCursorPos(&pointer))
        return;
    ScreenToClient(window, &pointer);
    hoverOver(window, hitTestLine(pointer.x, pointer.y));
}

bool onTimer(HWND window, WPARAM id) {
    if (id != TIP_TIMER)
        return false;
    tipTimer.stop();
    if (hoverIndex >= 0)
        showTipOfHover(window);
    return true;
}

bool onSetCursor(LPARAM lp) {
    if (LOWORD(lp) != HTCLIENT)
        return false;
    bool link;
    {
        FeedLock lock;
        link = hoverIndex >= 0 && opensLink(hoverIndex);
    }
    if (!link)
        return false;
    SetCursor(LoadCursorA(nullptr, IDC_HAND));
    return true;
}

bool onKeyDown(HWND window, WPARAM key) {
    if (!isNavigationKey(key))
        return true;
    // Opening a link may deliver messages: the indices are taken after it.
    if (key == VK_RETURN)
        openSelectedLink();
    const bool controlHeld = (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0;
    {
        FeedLock lock;
        const ListPosition moved = positionAfterKey({state.selectedIndex, state.topIndex}, key, controlHeld, currentExtent());
        state.selectedIndex = moved.selectedIndex;
        state.topIndex = moved.topIndex;
    }
    postRedraw();
    hoverUnderPointer(window);
    return true;
}

bool onWheel(HWND window, WPARAM wp) {
    const short delta = static_cast<short>(HIWORD(wp));
    {
        FeedLock lock;
        state.topIndex = topAfterWheel(state.topIndex, delta, feedSettings().scrollSpeed, currentExtent());
    }
    postRedraw();
    hoverUnderPointer(window);
    return true;
}

// The selection and the title bar without a select style: the system's highlight colours.
void fillSelected(HDC dc, RECT* rect, StyleElement* selectStyle) {
    if (selectStyle)
        drawStyleGradient(dc, rect, selectStyle);
    else
        FillRect(dc, rect, GetSysColorBrush(COLOR_HIGHLIGHT));
}

void setSelectedTextColour(HDC dc, StyleElement* selectStyle) {
    SetTextColor(dc, selectStyle ? selectStyle->textColor : GetSysColor(COLOR_HIGHLIGHTTEXT));
}

void paintTitleBar(HDC dc, const FeedSettings& settings, int32_t width) {
    RECT bar = {0, 0, width, settings.fontHeight};
    fillSelected(dc, &bar, settings.selectStyle);
    SetBkMode(dc, TRANSPARENT);
    setSelectedTextColour(dc, settings.selectStyle);
    bar.left = 5;
    DrawTextA(dc, identityNames().name, -1, &bar, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
}

HFONT titleFont(bool header, bool hovered) {
    HFONT font = hovered ? (header ? boldUnderlinedFont.get() : underlinedFont.get())
                         : (header ? boldFont.get() : nullptr);
    return font ? font : hostState()->font.get();
}

// Called with the feed lock held. Lines without a list style take listTextColour, the window's.
void paintLines(HDC dc, const ListViewState& view, const FeedSettings& settings, COLORREF listTextColour) {
    const RECT& padding = view.innerPadding;
    const int64_t lineHeight = usableLineHeight(settings.lineHeight);
    const int32_t count = displayLineCount();
    const int32_t rows = wholeRows(currentExtent());
    // Only whole rows are drawn (one cut row when the area is lower than a line), so a row's
    // top stays within 32 bits.
    for (int32_t i = view.topIndex; i < count && int64_t{i} - view.topIndex < rows; ++i) {
        const int64_t row = int64_t{i} - view.topIndex;
        const DisplayLine& line = displayLineAt(i);
        const bool selected = i == view.selectedIndex;
        const int64_t rowTop = padding.top + row * lineHeight;
        RECT rect = {1, saturated(rowTop), view.listAreaWidth - 1, saturated(rowTop + lineHeight + 2)};
        if (selected)
            fillSelected(dc, &rect, settings.selectStyle);
        rect.left += padding.left;
        rect.right -= padding.right;
        SetTextColor(dc, listTextColour);
        if (selected)
            setSelectedTextColour(dc, settings.selectStyle);
        else
            setStyleTextColor(dc, settings.listStyle);
        {
            Selection font(dc, titleFont(line.isHeader, i == hoverIndex && opensLink(i)));
            DrawTextA(dc, line.title, static_cast<int>(std::strlen(line.title)), &rect,
                      DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
        if (line.isHeader) {
            const int32_t y = saturated(rowTop + lineHeight);
            MoveToEx(dc, padding.left, y, nullptr);
            LineTo(dc, saturated(int64_t{padding.left} + view.textAreaWidth), y);
        }
        if (settings.descriptionLines <= 0)
            continue;
        rect.top = saturated(int64_t{rect.top} + settings.fontHeight);
        rect.left += 20;
        if (selected)
            setSelectedTextColour(dc, settings.selectStyle);
        else
            setStyleTextColor(dc, settings.descriptionStyle);
        drawWrapped(dc, line.description, rect, settings.descriptionLines, settings.fontHeight, view.listAreaHeight);
    }
}

HFONT variantOf(const LOGFONTA& base, bool bold, bool underlined) {
    LOGFONTA variant = base;
    if (bold)
        variant.lfWeight = FW_BOLD;
    variant.lfUnderline = underlined ? TRUE : FALSE;
    return CreateFontIndirectA(&variant);
}

} // namespace

ListViewState& listViewState() {
    return state;
}

void replaceListDrawing() {
    // Without a list style the list shows the window's own colours.
    const StyleElement* listStyle = feedSettings().listStyle;
    pen.reset(); // the old objects go before the new ones are made
    pen.reset(CreatePen(PS_SOLID, 1, listStyle ? listStyle->textColor : windowTextColour()));
    boldFont.reset();
    underlinedFont.reset();
    boldUnderlinedFont.reset();
    LOGFONTA base = {};
    HFONT font = hostState()->font.get();
    if (!font || GetObjectA(font, sizeof base, &base) != sizeof base)
        GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof base, &base);
    boldFont.reset(variantOf(base, true, false));
    underlinedFont.reset(variantOf(base, false, true));
    boldUnderlinedFont.reset(variantOf(base, true, true));
    // Margins, title bar and fonts may have changed with the same window size.
    layOut(frameState()->width, frameState()->height);
}

HPEN separatorPen() {
    return pen.get();
}

void releaseListView() {
    tipTimer.stop();
    destroyLineTip();
    std::string().swap(lastRow);
    hoverIndex = -1;
    trackingLeave = false;
    pen.reset();
    boldFont.reset();
    underlinedFont.reset();
    boldUnderlinedFont.reset();
}

int32_t hoveredLine() {
    return hoverIndex;
}

int32_t hitTestLine(int32_t x, int32_t y) {
    const PluginFrameState& frame = *frameState();
    const ListPlacement placement = {frame.width, frame.height, laidMargins(), state.innerPadding};
    FeedLock lock;
    return lineAtPoint(x, y, placement, feedSettings().lineHeight, state.topIndex, displayLineCount());
}

bool contentMessageHook(HWND window, UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
    case WM_WINDOWPOSCHANGED:
        layout(*reinterpret_cast<const WINDOWPOS*>(lp));
        return false;
    case WM_KEYDOWN:
        return onKeyDown(window, wp);
    case WM_LBUTTONDOWN:
        hideLineTip();
        state.selectedIndex = hitTestLine(LOWORD(lp), HIWORD(lp));
        return false;
    case WM_LBUTTONDBLCLK:
        openSelectedLink();
        return true;
    case WM_MOUSEWHEEL:
        return onWheel(window, wp);
    case WM_MOUSEMOVE:
        onMouseMove(window, lp);
        return false;
    case WM_MOUSELEAVE:
        onMouseLeave(window);
        return true;
    case WM_SETCURSOR:
        return onSetCursor(lp);
    case WM_TIMER:
        return onTimer(window, wp);
    case WM_SHOWWINDOW:
        if (!wp)
            hoverOver(window, -1);
        return false;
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
    const FeedMargins margin = laidMargins();
    Selection bitmapSelection(memory.get(), bitmap.get());
    RECT area = {0, 0, view.listAreaWidth, view.listAreaHeight};
    if (frameState()->sctEnabled)
        FillRect(memory.get(), &area, colorKeyBrush().get());
    else if (settings.listStyle)
        drawStyleGradient(memory.get(), &area, settings.listStyle);
    else // without a list style the list lies on the window's background
        BitBlt(memory.get(), 0, 0, view.listAreaWidth, view.listAreaHeight, dc, margin.left, margin.top, SRCCOPY);
    {
        Selection fontSelection(memory.get(), hostState()->font.get());
        Selection penSelection(memory.get(), pen.get());
        SetBkMode(memory.get(), TRANSPARENT);
        FeedLock lock;
        paintLines(memory.get(), view, settings, GetTextColor(dc));
    }
    BitBlt(dc, margin.left, margin.top, view.listAreaWidth, view.listAreaHeight, memory.get(), 0, 0, SRCCOPY);
}
