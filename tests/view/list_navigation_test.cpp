// The list view's layout, key and wheel moves and hit testing, as plain values.
#include "view/list_navigation.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// 30 lines of 20 pixels; a text area of 100 shows five of them.
const int32_t LINES = 30;
// With five rows shown, the last line stands on the bottom row at top index 30 - 5 = 25, the
// largest top expected for a text area of 100.
const int32_t LINE = 20;

// One key press without Ctrl on the list of 30 lines; the row height is the same for all cases, so
// the text area's height alone sets the page.
struct KeyCase {
    const char* what;
    // Whole rows make a page: 100 gives 5 and 99 gives 4. Below 20 no whole row fits, but one cut
    // row still counts as the view, so the top has to equal the selection.
    int32_t textAreaHeight;
    WPARAM key;
    // A selection of -1 means none; top is the line on the first row.
    int32_t selected, top;
    int32_t expectedSelected, expectedTop;
};

const KeyCase keyCases[] = {
    {"Page Down moves a page of 100 / 20 = 5 lines", 100, VK_NEXT, 0, 0, 5, 1},
    {"Page Down moves 99 / 20 = 4 lines", 99, VK_NEXT, 0, 0, 4, 1},
    {"Page Down keeps the selection the last whole line", 100, VK_NEXT, 10, 8, 15, 11},
    {"Page Up moves a page", 100, VK_PRIOR, 12, 8, 7, 7},
    {"Page Up at 99 moves 4 lines, still in view", 99, VK_PRIOR, 12, 8, 8, 8},
    {"Down below the view scrolls it", 100, VK_DOWN, 10, 3, 11, 7},
    {"Down inside the view", 100, VK_DOWN, 5, 3, 6, 3},
    {"Up above the view scrolls it", 100, VK_UP, 5, 5, 4, 4},
    {"Home", 100, VK_HOME, 12, 8, 0, 0},
    {"End", 100, VK_END, 0, 0, 29, 25},
    {"Up on the first line stays", 100, VK_UP, 0, 0, 0, 0},
    {"Down on the last line stays", 100, VK_DOWN, 29, 25, 29, 25},
    {"Page Down past the end stops at the last line", 100, VK_NEXT, 27, 25, 29, 25},
    {"Page Up past the start stops at line 0", 100, VK_PRIOR, 2, 0, 0, 0},
    {"an index beyond the list is brought back, the last line on the bottom row", 100, VK_UP, 45, 40, 29, 25},
    {"a view scrolled past the end comes back", 100, VK_DOWN, 20, 28, 21, 21},
    {"no selection: Enter selects line 0", 100, VK_RETURN, -1, 0, 0, 0},
    {"no selection: Home", 100, VK_HOME, -1, 0, 0, 0},
    {"no selection: Up", 100, VK_UP, -1, 0, 0, 0},
    {"no selection: Down", 100, VK_DOWN, -1, 0, 0, 0},
    {"no selection: Page Up", 100, VK_PRIOR, -1, 0, 0, 0},
    {"no selection: Page Down ends the first page", 100, VK_NEXT, -1, 0, 4, 0},
    {"no selection: End", 100, VK_END, -1, 0, 29, 25},
    {"text area lower than a line: its one cut row shows the selection", 19, VK_DOWN, 3, 0, 4, 4},
    {"text area lower than a line: Home", 19, VK_HOME, 3, 0, 0, 0},
    {"text area lower than a line: End", 19, VK_END, 3, 0, 29, 29},
    {"text area of 0: Page Down moves nothing", 0, VK_NEXT, 3, 0, 3, 3},
};

TEST(ListNavigation, KeysMoveTheSelectionAndKeepItInView) {
    for (const KeyCase& c : keyCases) {
        SCOPED_TRACE(c.what);
        // A key that is not recognised ends the test here, as its expected position would mean
        // nothing.
        ASSERT_TRUE(isNavigationKey(c.key));
        // The extent is given as line count, line height and text area height; false stands for
        // Ctrl being up.
        const ListPosition moved = positionAfterKey({c.selected, c.top}, c.key, false, {LINES, LINE, c.textAreaHeight});
        EXPECT_EQ(moved.selectedIndex, c.expectedSelected);
        EXPECT_EQ(moved.topIndex, c.expectedTop);
    }
}

// VK_CONTROL is among them: it changes what Up and Down do, but pressed by itself it must not move
// the list.
TEST(ListNavigation, OtherKeysAreNoNavigationKeys) {
    const WPARAM keys[] = {VK_LEFT, VK_RIGHT, VK_SPACE, VK_ESCAPE, VK_TAB, VK_DELETE, 'A', VK_F5, VK_CONTROL};
    for (WPARAM key : keys) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(isNavigationKey(key));
    }
}

// Seven keys are tried from no selection and from a stale index 5, with and without Ctrl, since a
// list can become empty while old indices remain.
TEST(ListNavigation, KeysOnAnEmptyListLeaveBothIndicesAtZero) {
    const WPARAM keys[] = {VK_RETURN, VK_PRIOR, VK_NEXT, VK_END, VK_HOME, VK_UP, VK_DOWN};
    for (WPARAM key : keys) {
        for (int32_t start : {-1, 5}) {
            for (bool control : {false, true}) {
                SCOPED_TRACE(std::to_string(key) + " from " + std::to_string(start) + (control ? " with Ctrl" : ""));
                // The stale start also has a top of 3, which must come back to 0 although there is
                // no line to show.
                const ListPosition moved = positionAfterKey({start, start < 0 ? 0 : 3}, key, control, {0, LINE, 100});
                // Ctrl+Up and Ctrl+Down without a selection just scroll, so -1 survives. Otherwise
                // the selection becomes 0 even with no lines, so index 0 does not prove that a
                // line exists.
                const bool scrollsAlone = control && start == -1 && (key == VK_UP || key == VK_DOWN);
                EXPECT_EQ(moved.selectedIndex, scrollsAlone ? -1 : 0);
                EXPECT_EQ(moved.topIndex, 0);
            }
        }
    }
}

TEST(ListNavigation, ControlUpAndDownScrollOnlyWhileTheSelectionStaysVisible) {
    const struct {
        const char* what;
        WPARAM key;
        int32_t selected, top;
        int32_t expectedSelected, expectedTop;
    } cases[] = {
        {"Ctrl+Down with the selection further down scrolls", VK_DOWN, 7, 5, 7, 6},
        {"Ctrl+Down with the selection on the first visible line is taken back", VK_DOWN, 5, 5, 5, 5},
        {"Ctrl+Up with the selection above the last line scrolls", VK_UP, 7, 5, 7, 4},
        {"Ctrl+Up with the selection on the last visible line is taken back", VK_UP, 9, 5, 9, 5},
        {"Ctrl+Up at the top", VK_UP, 0, 0, 0, 0},
        {"Ctrl+Down without a selection scrolls and selects nothing", VK_DOWN, -1, 0, -1, 1},
        {"Ctrl+Up without a selection scrolls back", VK_UP, -1, 4, -1, 3},
        {"Ctrl+Up without a selection at the top", VK_UP, -1, 0, -1, 0},
        {"Ctrl+Down without a selection stops with the last line on the bottom row", VK_DOWN, -1, 25, -1, 25},
        {"Ctrl+Down without a selection, scrolled past the end", VK_DOWN, -1, 28, -1, 25},
        {"Ctrl+Down at the end with a selection", VK_DOWN, 29, 25, 29, 25},
        {"Ctrl does not change Page Down", VK_NEXT, 0, 0, 5, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ListPosition moved = positionAfterKey({c.selected, c.top}, c.key, true, {LINES, LINE, 100});
        EXPECT_EQ(moved.selectedIndex, c.expectedSelected);
        EXPECT_EQ(moved.topIndex, c.expectedTop);
    }
}

// Sums and differences near the ends of int32_t must not wrap. Down from INT32_MAX would overflow
// if 1 were added in 32 bits; the expected selection is the last line, INT32_MAX - 1, with the top
// 99 lines above it. A line height of 0 or less counts as 1, so a text area of 5 makes a page of 5
// lines, and a negative text area still counts as one row.
TEST(ListNavigation, MovesStayWithinTheListWhateverTheValues) {
    const struct {
        const char* what;
        ListPosition from;
        WPARAM key;
        ListExtent extent;
        ListPosition expected;
    } cases[] = {
        {"no line height yet counts as 1", {0, 0}, VK_NEXT, {LINES, 0, 5}, {5, 1}},
        {"a negative line height counts as 1", {0, 0}, VK_NEXT, {LINES, -20, 5}, {5, 1}},
        {"a page of INT32_MAX lines", {0, 0}, VK_NEXT, {LINES, 1, INT32_MAX}, {29, 0}},
        {"Page Up by INT32_MAX lines from the end", {29, 29}, VK_PRIOR, {LINES, 1, INT32_MAX}, {0, 0}},
        {"a negative text area", {3, 0}, VK_DOWN, {LINES, LINE, INT32_MIN}, {4, 4}},
        {"the largest indices", {INT32_MAX, INT32_MAX}, VK_DOWN, {INT32_MAX, 1, 100}, {INT32_MAX - 1, INT32_MAX - 100}},
        {"Ctrl+Down, no selection, the largest top", {-1, INT32_MAX}, VK_DOWN, {INT32_MAX, 1, 1}, {-1, INT32_MAX - 1}},
        {"the smallest indices", {INT32_MIN, INT32_MIN}, VK_UP, {LINES, LINE, 100}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Ctrl is taken as held just for the case that starts at exactly -1; INT32_MIN is also
        // negative but is tested as a plain key.
        const ListPosition moved = positionAfterKey(c.from, c.key, c.from.selectedIndex == -1, c.extent);
        EXPECT_EQ(moved.selectedIndex, c.expected.selectedIndex);
        EXPECT_EQ(moved.topIndex, c.expected.topIndex);
    }
}

// The sign of the delta gives the direction and its size is ignored: 360 and 1 both scroll from 10
// to 7 at speed 3. A delta of 0 scrolls down like a negative one. A negative speed reverses the
// direction, and INT32_MIN has no positive counterpart in 32 bits, so it must not simply be
// negated there.
TEST(ListNavigation, WheelScrollsByScrollSpeedUntilTheLastLineIsOnTheBottomRow) {
    const int32_t last = LINES - 5; // a text area of 100 shows five whole lines
    const struct {
        // A short, as Windows delivers the wheel delta in a signed 16-bit word.
        short delta;
        int32_t speed;
        int32_t top, expectedTop;
    } cases[] = {
        {120, 3, 2, 0},    {-240, 3, 2, 5},    {-120, 3, last - 1, last}, {-120, 3, last, last},
        {120, 3, 0, 0},    {360, 3, 10, 7},    {1, 3, 10, 7},             {-1, 3, 10, 13},
        {0, 3, 10, 13},    {-120, INT32_MAX, 10, last}, {120, INT32_MAX, 10, 0}, {-120, INT32_MIN, 10, 0},
        {120, INT32_MIN, 10, last}, {-120, 0, 10, 10}, {120, 1, LINES + 4, last},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("delta " + std::to_string(c.delta) + ", speed " + std::to_string(c.speed) + " at " +
                     std::to_string(c.top));
        EXPECT_EQ(topAfterWheel(c.top, c.delta, c.speed, {LINES, LINE, 100}), c.expectedTop);
    }
    EXPECT_EQ(topAfterWheel(4, -120, 3, {0, LINE, 100}), 0) << "an empty list";
    EXPECT_EQ(topAfterWheel(0, -120, 3, {4, LINE, 100}), 0) << "a list that fits does not scroll";
    // One cut row counts as the view, so the last top is 29 rather than 30 - 0; scrolling by 30
    // from 0 stops there.
    EXPECT_EQ(topAfterWheel(0, -120, 30, {LINES, LINE, 10}), LINES - 1) << "a text area lower than a line";
}

// wholeRows sets the page and lastTopIndex the scroll limit, so both must agree on how many rows
// are shown: 30 - 5 = 25, and never below 0 when the list is shorter than the view.
TEST(ListNavigation, WholeRowsAndTheTitleBarsPlace) {
    EXPECT_EQ(wholeRows({LINES, LINE, 100}), 5);
    EXPECT_EQ(wholeRows({LINES, LINE, 119}), 5) << "a row cut at the bottom is not drawn";
    EXPECT_EQ(wholeRows({LINES, LINE, 19}), 1) << "one cut row rather than none";
    // A line height of 0 counts as 1, which avoids a division by zero and leaves the full
    // INT32_MAX rows.
    EXPECT_EQ(wholeRows({LINES, 0, INT32_MAX}), INT32_MAX);
    EXPECT_EQ(lastTopIndex({LINES, LINE, 100}), 25);
    EXPECT_EQ(lastTopIndex({3, LINE, 100}), 0);
    const FeedMargins margin = {10, 10, 10, 10};
    // The top margin becomes the larger of itself and the bar's height, so the list starts below
    // the bar; with the bar switched off the height of 16 has no effect.
    EXPECT_EQ(listMargins(margin, true, 16).top, 16) << "a title bar taller than the top margin";
    EXPECT_EQ(listMargins(margin, true, 8).top, 10);
    EXPECT_EQ(listMargins(margin, false, 16).top, 10);
    EXPECT_EQ(listMargins({1, INT32_MIN, 3, 4}, true, 12).top, 12);
}

// A window of 200 x 124 with margins of 10 and the list's padding of 5, 2, 5, 2.
const int WIDTH = 200;
// 124 less margins of 20 and padding of 4 leaves a text area of 100, five whole rows.
const int HEIGHT = 124;
const int TEXT_TOP = 12;
// Margins and padding are both given as left, top, right, bottom.
const ListPlacement placement = {WIDTH, HEIGHT, {10, 10, 10, 10}, {5, 2, 5, 2}};

TEST(ListNavigation, HitTestingCountsOnlyTheTextAreaAndExistingLines) {
    const struct {
        int x, y;
        int32_t top;
        int32_t expected;
    } cases[] = {
        {100, TEXT_TOP, 0, -1},         // the first pixel row of the text area
        {100, TEXT_TOP + 1, 0, 0},      // one lower
        {100, TEXT_TOP + 1, 2, 2},      // the first visible line, whatever it is
        {100, TEXT_TOP + LINE - 1, 0, 0},
        {100, TEXT_TOP + LINE, 0, 1},
        {10, 50, 0, -1},                // x on the left margin
        {11, 50, 0, 1},
        {WIDTH - 10, 50, 0, -1},        // x on the right margin
        {WIDTH - 11, 50, 0, 1},
        {100, HEIGHT - 12, 0, -1},      // the bottom padding
        {100, HEIGHT - 13, 0, 4},
        {100, HEIGHT - 13, 2, 6},       // the last line
        {100, HEIGHT - 13, 3, -1},      // below the last line, inside the text area
        {0, 0, 0, -1},
        {100, 1000, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ") top " + std::to_string(c.top));
        EXPECT_EQ(lineAtPoint(c.x, c.y, placement, LINE, c.top, 7), c.expected);
    }
    // A text area of 110 draws five whole rows; the 10 pixels below them show no line.
    const ListPlacement taller = {WIDTH, HEIGHT + 10, {10, 10, 10, 10}, {5, 2, 5, 2}};
    EXPECT_EQ(lineAtPoint(100, TEXT_TOP + 5 * LINE - 1, taller, LINE, 0, 7), 4);
    EXPECT_EQ(lineAtPoint(100, TEXT_TOP + 5 * LINE + 1, taller, LINE, 0, 7), -1) << "below the last whole row";
}

// Taking INT32_MIN margins from the window size, or adding a row to a top of INT32_MAX, exceeds 32
// bits. A wrapped result could look like an existing line.
TEST(ListNavigation, HitTestingWithExtremeValuesHitsNothingOutsideTheList) {
    ListPlacement extreme = {INT32_MAX, INT32_MAX, {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN}, {0, 0, 0, 0}};
    EXPECT_EQ(lineAtPoint(5, 5, extreme, 1, 0, 3), -1) << "a point far below the last line";
    EXPECT_EQ(lineAtPoint(50, 30, placement, 0, INT32_MAX, 3), -1) << "no line height yet, a top beyond the list";
    EXPECT_EQ(lineAtPoint(5, 30, placement, -5, 0, 30), -1) << "on the left margin";
    // With a height of 1 the row is 30 - 12 = 18, within the 30 lines.
    EXPECT_EQ(lineAtPoint(50, 30, placement, -5, 0, 30), 18) << "a line height of 0 or less counts as 1";
}

// The list area is the window less margins, the text area is that less padding: 200 - 10 - 5 =
// 185, then 185 - 10 = 175. Sizes may go negative and are not raised to 0. Results beyond int32_t
// stop at its ends, and the text area is taken from the stopped value, hence INT32_MAX - 10.
TEST(ListNavigation, LayoutIsTheWindowLessMarginsAndPadding) {
    const RECT padding = {5, 2, 5, 2};
    const struct {
        int32_t width, height;
        FeedMargins margin;
        ListAreas expected;
    } cases[] = {
        {200, 124, {10, 20, 5, 15}, {185, 89, 175, 85}},
        {300, 50, {10, 20, 5, 15}, {285, 15, 275, 11}},
        {10, 10, {10, 10, 10, 10}, {-10, -10, -20, -14}},
        {INT32_MAX, INT32_MAX, {INT32_MIN, INT32_MIN, 0, 0}, {INT32_MAX, INT32_MAX, INT32_MAX - 10, INT32_MAX - 4}},
        {INT32_MIN, 0, {INT32_MAX, INT32_MAX, INT32_MAX, 0}, {INT32_MIN, INT32_MIN + 1, INT32_MIN, INT32_MIN}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const ListAreas areas = layoutListAreas(c.width, c.height, c.margin, padding);
        EXPECT_EQ(areas.listAreaWidth, c.expected.listAreaWidth);
        EXPECT_EQ(areas.listAreaHeight, c.expected.listAreaHeight);
        EXPECT_EQ(areas.textAreaWidth, c.expected.textAreaWidth);
        EXPECT_EQ(areas.textAreaHeight, c.expected.textAreaHeight);
    }
}

} // namespace
