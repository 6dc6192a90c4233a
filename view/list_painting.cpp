// list_painting.cpp — the list's picture from the inputs handed in; the one state it keeps is the
// scratch row of a description's last row, so that painting allocates nothing once it is grown.
#include "view/list_painting.h"

#include "frame/window_surface.h"
#include "kit/owners.h"
#include "view/list_navigation.h"

#include <cstring>
#include <string>

namespace {

std::string lastRow;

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

void paintTitleBar(HDC dc, const ListPicture& picture) {
    const FeedSettings& settings = *picture.settings;
    RECT bar = {0, 0, picture.windowWidth, settings.fontHeight};
    fillSelected(dc, &bar, settings.selectStyle);
    SetBkMode(dc, TRANSPARENT);
    setSelectedTextColour(dc, settings.selectStyle);
    bar.left = 5;
    if (picture.title)
        DrawTextA(dc, picture.title, -1, &bar, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
}

HFONT titleFont(const ListFonts& fonts, bool header, bool underlined) {
    HFONT font = underlined ? (header ? fonts.boldUnderlined : fonts.underlined) : (header ? fonts.bold : nullptr);
    return font ? font : fonts.regular;
}

// Lines without a list style take listTextColour, the window's.
void paintLines(HDC dc, const ListPicture& picture, COLORREF listTextColour) {
    const ListViewState& view = *picture.view;
    const FeedSettings& settings = *picture.settings;
    const RECT& padding = view.innerPadding;
    const int64_t lineHeight = usableLineHeight(settings.lineHeight);
    const int32_t count = picture.lineCount;
    const int32_t rows = wholeRows({count, settings.lineHeight, view.textAreaHeight});
    // Only whole rows are drawn (one cut row when the area is lower than a line), so a row's
    // top stays within 32 bits.
    for (int32_t i = view.topIndex; i < count && int64_t{i} - view.topIndex < rows; ++i) {
        const int64_t row = int64_t{i} - view.topIndex;
        const DisplayLine& line = picture.lines[i];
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
            Selection font(dc, titleFont(picture.fonts, line.isHeader, i == picture.underlinedIndex));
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

} // namespace

void paintList(HDC dc, const ListPicture& picture) {
    const FeedSettings& settings = *picture.settings;
    const ListViewState& view = *picture.view;
    if (settings.showTitlebar)
        paintTitleBar(dc, picture);
    // A window smaller than its margins has no list to draw.
    if (view.listAreaWidth <= 0 || view.listAreaHeight <= 0)
        return;

    MemoryDC memory(dc);
    // The off-screen picture of the list area, made and released within one paint.
    GdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(dc, view.listAreaWidth, view.listAreaHeight));
    if (!memory.get() || !bitmap.get())
        return;
    const FeedMargins margin = listMargins(settings.margin, settings.showTitlebar, settings.fontHeight);
    Selection bitmapSelection(memory.get(), bitmap.get());
    RECT area = {0, 0, view.listAreaWidth, view.listAreaHeight};
    if (!fillBackground(memory.get(), &area, picture.colorKey, settings.listStyle))
        BitBlt(memory.get(), 0, 0, view.listAreaWidth, view.listAreaHeight, dc, margin.left, margin.top, SRCCOPY);
    {
        Selection fontSelection(memory.get(), picture.fonts.regular);
        Selection penSelection(memory.get(), picture.separatorPen);
        SetBkMode(memory.get(), TRANSPARENT);
        paintLines(memory.get(), picture, GetTextColor(dc));
    }
    BitBlt(dc, margin.left, margin.top, view.listAreaWidth, view.listAreaHeight, memory.get(), 0, 0, SRCCOPY);
}

void releaseListPainting() {
    std::string().swap(lastRow);
}
