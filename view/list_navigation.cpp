// list_navigation.cpp — layout, key and wheel moves and hit testing of the list view.
#include "view/list_navigation.h"

namespace {

int32_t clampIndex(int64_t index, int64_t count) {
    if (index > count - 1)
        index = count - 1;
    return index < 0 ? 0 : static_cast<int32_t>(index);
}

int64_t wholeRowsOf(int64_t textAreaHeight, int64_t lineHeight) {
    const int64_t rows = textAreaHeight / lineHeight;
    return rows < 1 ? 1 : rows;
}

} // namespace

int32_t saturated(int64_t value) {
    if (value > INT32_MAX)
        return INT32_MAX;
    return value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

int64_t usableLineHeight(int32_t lineHeight) {
    return lineHeight > 0 ? lineHeight : 1;
}

ListAreas layoutListAreas(int32_t windowWidth, int32_t windowHeight, const FeedMargins& margin, const RECT& padding) {
    ListAreas areas;
    areas.listAreaWidth = saturated(int64_t{windowWidth} - margin.left - margin.right);
    areas.listAreaHeight = saturated(int64_t{windowHeight} - margin.top - margin.bottom);
    // A window 200 wide with margins of 10 and padding of 5 on each side gives a list area of 180
    // and a text area of 170. A window smaller than its margins gives negative sizes.
    areas.textAreaWidth = saturated(int64_t{areas.listAreaWidth} - padding.left - padding.right);
    areas.textAreaHeight = saturated(int64_t{areas.listAreaHeight} - padding.top - padding.bottom);
    return areas;
}

int32_t wholeRows(const ListExtent& extent) {
    return saturated(wholeRowsOf(extent.textAreaHeight, usableLineHeight(extent.lineHeight)));
}

int32_t lastTopIndex(const ListExtent& extent) {
    const int64_t last = int64_t{extent.lineCount} - wholeRows(extent);
    return last < 0 ? 0 : static_cast<int32_t>(last);
}

FeedMargins listMargins(const FeedMargins& margin, bool showTitlebar, int32_t titleBarHeight) {
    FeedMargins laid = margin;
    if (showTitlebar && laid.top < titleBarHeight)
        laid.top = titleBarHeight;
    return laid;
}

bool isNavigationKey(WPARAM key) {
    switch (key) {
    case VK_RETURN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END:
    case VK_UP:
    case VK_DOWN:
        return true;
    }
    return false;
}

ListPosition positionAfterKey(ListPosition from, WPARAM key, bool controlHeld, const ListExtent& extent) {
    const int64_t lineHeight = usableLineHeight(extent.lineHeight);
    const int64_t page = extent.textAreaHeight / lineHeight;
    const int64_t rows = wholeRowsOf(extent.textAreaHeight, lineHeight);
    const int64_t lastTop = lastTopIndex(extent);
    int64_t selected = from.selectedIndex;
    int64_t top = from.topIndex;
    const bool scrolling = controlHeld && (key == VK_UP || key == VK_DOWN);
    // With nothing selected the Ctrl keys scroll the view alone, as the wheel does.
    if (scrolling && selected == -1)
        return {-1, clampIndex(top + (key == VK_UP ? -1 : 1), lastTop + 1)};
    switch (key) {
    case VK_PRIOR: selected -= page; break;
    case VK_NEXT: selected += page; break;
    case VK_HOME: selected = 0; break;
    case VK_END: selected = extent.lineCount - 1; break;
    case VK_UP:
        if (controlHeld)
            top -= 1;
        else
            selected -= 1;
        break;
    case VK_DOWN:
        if (controlHeld)
            top += 1;
        else
            selected += 1;
        break;
    default: break;
    }
    selected = clampIndex(selected, extent.lineCount);
    if (selected < top)
        top = selected;
    if (selected - top + 1 > rows)
        top = selected - rows + 1;
    return {static_cast<int32_t>(selected), clampIndex(top, lastTop + 1)};
}

int32_t topAfterWheel(int32_t topIndex, short delta, int32_t scrollSpeed, const ListExtent& extent) {
    const int64_t speed = scrollSpeed;
    return clampIndex(topIndex + (delta > 0 ? -speed : speed), int64_t{lastTopIndex(extent)} + 1);
}

int32_t lineAtPoint(int32_t x, int32_t y, const ListPlacement& placement, int32_t lineHeight, int32_t topIndex,
                    int32_t lineCount) {
    const FeedMargins& margin = placement.margin;
    const RECT& padding = placement.padding;
    const int64_t textTop = int64_t{margin.top} + padding.top;
    if (x <= margin.left || y <= textTop || x >= int64_t{placement.windowWidth} - margin.right ||
        y >= int64_t{placement.windowHeight} - margin.bottom - padding.bottom)
        return -1;
    const int64_t textAreaHeight = int64_t{placement.windowHeight} - margin.top - margin.bottom - padding.top - padding.bottom;
    const int64_t height = usableLineHeight(lineHeight);
    const int64_t row = (y - textTop) / height;
    // Below the last whole row nothing is drawn, so nothing is hit.
    if (row >= wholeRowsOf(textAreaHeight, height))
        return -1;
    const int64_t index = row + topIndex;
    return index >= 0 && index < lineCount ? static_cast<int32_t>(index) : -1;
}
