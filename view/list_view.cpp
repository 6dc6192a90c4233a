// list_view.cpp — the content's message hook and paint hook: the list of feed lines, the line
// under the pointer with its tip, and the drawing objects the list is painted with. The paint
// hook hands what it reads of the frame, the settings and the lines to list_painting.cpp.
#include "view/list_view.h"

#include "engine/feed_lock.h"
#include "engine/update_worker.h"
#include "frame/content_hooks.h"
#include "frame/frame_state.h"
#include "frame/identity.h"
#include "frame/window_surface.h"
#include "kit/owners.h"
#include "view/browser_link.h"
#include "view/feed_settings_record.h"
#include "view/feed_store.h"
#include "view/line_tip.h"
#include "view/line_tip_text.h"
#include "view/list_navigation.h"
#include "view/list_painting.h"

#include <shellapi.h>

#include <cstdint>
#include <string>

namespace {

ListViewState state = {-1, 0, {5, 2, 5, 2}, 0, 0, 0, 0};
GdiObject<HPEN> pen; // the separator pen
// Made from the frame font by every settings read: headers in bold, the hovered link underlined.
GdiObject<HFONT> boldFont;
GdiObject<HFONT> underlinedFont;
GdiObject<HFONT> boldUnderlinedFont;
int32_t hoverIndex = -1;    // the line under the pointer, -1 for none
bool trackingLeave = false; // a WM_MOUSELEAVE is asked for

// The tip comes after the pointer has rested this long on a line, as the system's tips do; once
// shown it follows the pointer from line to line at once.
const UINT_PTR TIP_TIMER = 0x534B; // of the plugin window; the frame sets no window timers
const UINT TIP_DELAY_MS = 400;
Timer tipTimer; // runs from the pointer's rest on a line until the tip shows or the pointer moves on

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
    ShellExecuteA(frameView().window, "open", link.text, nullptr, nullptr, SW_SHOW);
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
    HFONT font = hostView().font.get();
    if (!font || GetObjectA(font, sizeof base, &base) != sizeof base)
        GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof base, &base);
    boldFont.reset(variantOf(base, true, false));
    underlinedFont.reset(variantOf(base, false, true));
    boldUnderlinedFont.reset(variantOf(base, true, true));
    // Margins, title bar and fonts may have changed with the same window size.
    layOut(frameView().width, frameView().height);
}

HPEN separatorPen() {
    return pen.get();
}

void releaseListView() {
    tipTimer.stop();
    destroyLineTip();
    releaseListPainting();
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
    const PluginFrameState& frame = frameView();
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
    ListPicture picture = {};
    picture.view = &state;
    picture.settings = &feedSettings();
    picture.windowWidth = frameView().width;
    picture.title = identityNames().name;
    picture.colorKey = colorKeyFill();
    picture.fonts = {hostView().font.get(), boldFont.get(), underlinedFont.get(), boldUnderlinedFont.get()};
    picture.separatorPen = pen.get();
    FeedLock lock;
    picture.lines = displayLines().data();
    picture.lineCount = displayLineCount();
    picture.underlinedIndex = hoverIndex >= 0 && opensLink(hoverIndex) ? hoverIndex : -1;
    paintList(dc, picture);
}
