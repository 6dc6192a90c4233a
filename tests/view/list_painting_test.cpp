// The list painted into a memory DC from inputs given here, with no plugin started: what lies
// under the lines, where the separators go and which row the selection fills.
#include "kit/owners.h"
#include "view/list_navigation.h"
#include "view/list_painting.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Less margins of 12 and padding of 10, the text area is 98 pixels wide.
const int WIDTH = 120;
const int HEIGHT = 80;
const FeedMargins MARGIN = {6, 4, 6, 4};
// The text area is 80 - 8 - 4 = 68 pixels high, so 68 / 14 gives the four whole rows checked
// below.
const int LINE = 14;
const COLORREF MARGIN_COLOUR = RGB(0x30, 0x60, 0x90);
const COLORREF WINDOW_COLOUR = RGB(0x20, 0x20, 0x20); // what the frame drew under the list area
const COLORREF PEN_COLOUR = RGB(0xff, 0xff, 0x00);
const COLORREF KEY_COLOUR = RGB(0xff, 0x00, 0xff);

// Headers and items alternate, so a separator under the wrong row shows. The titles are short to
// keep the right end of each row free of text.
const DisplayLine LINES[] = {
    {"H1", "", 0, "", true},
    {"i1", "", 0, "", false},
    {"H2", "", 0, "", true},
    {"i2", "", 0, "", false},
};

struct PaintCase {
    const char* name;
    // True fills the list area with the key brush; false must leave the frame's pixels there.
    bool colourKeyed;
    int32_t topIndex;
    int32_t selectedIndex;
};

TEST(ListPainting, BackgroundSeparatorsAndSelectionFollowTheInputs) {
    const PaintCase cases[] = {
        {"on the window's background, a header selected", false, 0, 0},
        {"colour-keyed, scrolled by one line, its first row selected", true, 1, 1},
    };
    for (const PaintCase& c : cases) {
        SCOPED_TRACE(c.name);
        WindowDC screen;
        MemoryDC dc(screen.get());
        // Made from the screen's DC: a bitmap compatible with a new memory DC would be monochrome
        // and lose the colours checked below.
        GdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(screen.get(), WIDTH, HEIGHT));
        GdiObject<HPEN> pen(CreatePen(PS_SOLID, 1, PEN_COLOUR));
        GdiObject<HBRUSH> key(CreateSolidBrush(KEY_COLOUR));
        GdiObject<HBRUSH> marginBrush(CreateSolidBrush(MARGIN_COLOUR));
        GdiObject<HBRUSH> windowBrush(CreateSolidBrush(WINDOW_COLOUR));
        ASSERT_TRUE(dc.get() && bitmap.get() && pen.get() && key.get() && marginBrush.get() && windowBrush.get());
        // Declared after the DC and the bitmap, so it is destroyed before them.
        Selection target(dc.get(), bitmap.get());
        // The margins differ from the list area's background, so a copy from the wrong place shows.
        RECT whole = {0, 0, WIDTH, HEIGHT};
        RECT listArea = {MARGIN.left, MARGIN.top, WIDTH - MARGIN.right, HEIGHT - MARGIN.bottom};
        FillRect(dc.get(), &whole, marginBrush.get());
        FillRect(dc.get(), &listArea, windowBrush.get());
        SetTextColor(dc.get(), RGB(0, 0, 0));

        ListViewState view = {c.selectedIndex, c.topIndex, {5, 2, 5, 2}, 0, 0, 0, 0};
        // The same layout function that the list view is tested with fills in the sizes, which
        // start at 0 in the view.
        const ListAreas areas = layoutListAreas(WIDTH, HEIGHT, MARGIN, view.innerPadding);
        view.listAreaWidth = areas.listAreaWidth;
        view.listAreaHeight = areas.listAreaHeight;
        view.textAreaWidth = areas.textAreaWidth;
        view.textAreaHeight = areas.textAreaHeight;
        FeedSettings settings = {};
        settings.margin = MARGIN;
        settings.fontHeight = 10;
        settings.lineHeight = LINE;

        ListPicture picture = {};
        picture.lines = LINES;
        picture.lineCount = 4;
        // The picture holds pointers to the view and the settings, so both must live until
        // paintList returns.
        picture.view = &view;
        picture.settings = &settings;
        // No line is underlined.
        picture.underlinedIndex = -1;
        picture.windowWidth = WIDTH;
        picture.colorKey = c.colourKeyed ? key.get() : nullptr;
        picture.fonts.regular = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        picture.separatorPen = pen.get();
        paintList(dc.get(), picture);

        const COLORREF background = c.colourKeyed ? KEY_COLOUR : WINDOW_COLOUR;
        const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
        EXPECT_EQ(GetPixel(dc.get(), 0, 0), MARGIN_COLOUR) << "the margins are the frame's";
        // This corner and the next lie in the padding, outside the rows, so neither a selection
        // nor a separator may reach them.
        EXPECT_EQ(GetPixel(dc.get(), listArea.left, listArea.bottom - 1), background);
        EXPECT_EQ(GetPixel(dc.get(), listArea.right - 1, listArea.top), background);
        // Right of the short titles, on each row's bottom edge: a header's separator, else
        // the row's own fill.
        const int x = MARGIN.left + 5 + areas.textAreaWidth - 2;
        // The column checked is 6 + 5 + 98 - 2 = 107, just inside the text area's right end at
        // 109.
        for (int32_t row = 0; row < 4; ++row) {
            SCOPED_TRACE("row " + std::to_string(row));
            const int32_t line = c.topIndex + row;
            const bool header = line < 4 && LINES[line].isHeader;
            const bool selected = line == c.selectedIndex;
            const int rowTop = MARGIN.top + 2 + row * LINE;
            EXPECT_EQ(GetPixel(dc.get(), x, rowTop + LINE / 2), selected ? highlight : background);
            // The edge of row 0 is y = 6 + 14 = 20, also the first pixel row of row 1. The
            // selection's fill reaches it too, and on a selected header the separator must win
            // over that fill.
            EXPECT_EQ(GetPixel(dc.get(), x, rowTop + LINE), header ? PEN_COLOUR : selected ? highlight : background);
        }
    }
}

} // namespace
