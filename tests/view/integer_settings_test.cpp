// integer_settings_test.cpp — every integer that the settings file, a broadcast or the menu hands
// the plugin, at the ends of the 32-bit range: with each the plugin reads its settings, paints,
// takes keys, clicks and the wheel, and what it derives from them stays usable. A trap (division
// by zero, or a signed overflow in this program's build) fails the case it happens in.
#include "content_fixture.h"

#include "engine/feed_lock.h"
#include "engine/feed_model.h"
#include "frame/content_hooks.h"
#include "frame/frame_state.h"
#include "frame/window_surface.h"
#include "host/probes/import_patch.h"
#include "kit/owners.h"
#include "view/feed_settings_record.h"
#include "view/feed_store.h"
#include "view/list_view.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Besides the ends, the values sit next to zero, around the 16-bit limit, and at 35792, the first
// number of minutes whose product with 60000 exceeds INT_MAX (2147520000 against 2147483647).
const int32_t extremes[] = {INT_MIN, INT_MIN + 1, -1000000000, -65536, -2, -1, 0, 1, 2,
                            35792,   65535,       65536,       1000000000, INT_MAX - 1, INT_MAX};

// Each key with what else it needs to matter: the title bar for the top margin, the layered
// modes for the surface size and the alpha value.
struct IntegerKey {
    // Written without the "Skimlet." prefix, which keyLine adds.
    const char* key;
    // Complete settings lines, each with its prefix and newline, or an empty string; they are
    // joined to the key's line as they stand.
    const char* alongside;
};
const IntegerKey integerKeys[] = {
    {"timer", ""},
    {"scrollSpeed", ""},
    {"descriptionLines", ""},
    {"descriptionLines", "Skimlet.showTitlebar: true\n"},
    {"margin.left", ""},
    {"margin.top", "Skimlet.showTitlebar: true\n"},
    {"margin.right", ""},
    {"margin.bottom", ""},
    {"feedCount", ""},
    {"feed[1].maxItems", ""},
    {"x", ""},
    {"y", ""},
    {"width", ""},
    {"height", ""},
    {"width", "Skimlet.alphaEnabled: true\n"},
    {"height", "Skimlet.sctEnabled: true\n"},
    {"alphaValue", "Skimlet.alphaEnabled: true\n"},
};

std::string keyLine(const char* key, int32_t value) {
    return std::string("Skimlet.") + key + ": " + std::to_string(value) + "\n";
}

// Items without links: a double click must not start a browser.
void giveItems(int count) {
    {
        FeedLock lock;
        FeedList& feeds = feedList();
        for (int32_t f = 0; f < feeds.count() && f < 2; ++f) {
            Feed& feed = feeds.at(f);
            feed.clearItems();
            for (int i = 0; i < count; ++i) {
                auto item = std::make_unique<FeedItem>();
                item->title.set("An item's title");
                item->description.set("Its description, long enough to be wrapped over a few rows");
                feed.addItem(std::move(item));
            }
            // As an update leaves a feed that it has read.
            feed.beginUpdate();
            feed.endUpdate();
        }
        rebuildDisplayList();
    }
}

// Looked up at each call and not kept, because a test may stop and restart the plugin, which gives
// it another window.
HWND pluginWindow() {
    return frameState()->window;
}

// The window's own paint, and the content's paint into a small bitmap whatever size the
// window was given.
void paint() {
    requestRedraw();
    // Sends WM_PAINT straight to the window procedure if anything is invalid. These tests run no
    // message loop, so the paint would otherwise stay pending and a trap in it would not be met
    // here.
    UpdateWindow(pluginWindow());
    WindowDC screen;
    MemoryDC memory(screen.get());
    // Made from the screen's context, because a new memory context holds a monochrome bitmap and a
    // bitmap compatible with that would be monochrome too. Locals are destroyed in reverse order,
    // so both selections end before the bitmap and the context go.
    GdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(screen.get(), 64, 64));
    // A failed ASSERT only leaves this helper; the caller goes on until it asks HasFatalFailure.
    ASSERT_NE(bitmap.get(), nullptr);
    Selection bitmapSelection(memory.get(), bitmap.get());
    Selection fontSelection(memory.get(), hostState()->font.get());
    SetBkMode(memory.get(), TRANSPARENT);
    contentPaint(memory.get());
}

const WPARAM navigationKeys[] = {VK_RETURN, VK_PRIOR, VK_NEXT, VK_END, VK_HOME, VK_UP, VK_DOWN};

void pressEveryKey() {
    // Pairs of selectedIndex and topIndex: nothing selected, a place inside a filled list, and one
    // so far down that the key has to bring both back into range.
    const int32_t starts[][2] = {{-1, 0}, {7, 3}, {500, 400}};
    for (WPARAM key : navigationKeys) {
        for (const auto& start : starts) {
            listViewState().selectedIndex = start[0];
            listViewState().topIndex = start[1];
            // The window procedure has handled the key when this returns, so the state can be
            // checked at once.
            SendMessageA(pluginWindow(), WM_KEYDOWN, key, 1);
            const int32_t count = displayLineCount();
            // An empty list gives 0 here, so after a key both indices must be 0; the starting
            // value -1 may not remain.
            const int32_t last = count > 0 ? count - 1 : 0;
            EXPECT_GE(listViewState().selectedIndex, 0) << "key " << key;
            EXPECT_LE(listViewState().selectedIndex, last) << "key " << key;
            EXPECT_GE(listViewState().topIndex, 0) << "key " << key;
            EXPECT_LE(listViewState().topIndex, last) << "key " << key;
            paint();
        }
    }
}

void clickEverywhere() {
    // MAKELPARAM keeps 16 bits of each coordinate: 32767 is the largest positive one, and 65535
    // arrives as -1 when it is read as signed.
    const int points[][2] = {{0, 0}, {11, 13}, {100, 50}, {100, 113}, {199, 123}, {32767, 32767}, {65535, 65535}};
    for (const auto& at : points) {
        const LPARAM lp = MAKELPARAM(at[0], at[1]);
        // The four messages follow the order in which Windows reports a double click.
        SendMessageA(pluginWindow(), WM_LBUTTONDOWN, MK_LBUTTON, lp);
        SendMessageA(pluginWindow(), WM_LBUTTONUP, 0, lp);
        SendMessageA(pluginWindow(), WM_LBUTTONDBLCLK, MK_LBUTTON, lp);
        SendMessageA(pluginWindow(), WM_LBUTTONUP, 0, lp);
        // Unlike after a key, -1 is allowed here, and for an empty list it is the only value that
        // passes, since 0 is not below a count of 0.
        EXPECT_GE(listViewState().selectedIndex, -1);
        EXPECT_LT(listViewState().selectedIndex, displayLineCount());
    }
    for (int32_t x : {INT_MIN, -1, 0, 100, INT_MAX})
        for (int32_t y : {INT_MIN, -1, 0, 50, INT_MAX}) {
            // Called directly because a mouse message cannot carry 32-bit coordinates. At INT_MIN,
            // taking off even a margin of 1 would overflow.
            const int32_t index = hitTestLine(x, y);
            EXPECT_GE(index, -1);
            EXPECT_LT(index, displayLineCount());
        }
}

void turnTheWheel() {
    // One notch each way, the ends of the 16-bit delta and no movement. SHRT_MIN has no positive
    // counterpart in 16 bits.
    for (short delta : {120, -120, SHRT_MIN, SHRT_MAX, 0}) {
        for (int32_t top : {0, 29}) {
            listViewState().topIndex = top;
            SendMessageA(pluginWindow(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), MAKELPARAM(50, 50));
            const int32_t count = displayLineCount();
            EXPECT_GE(listViewState().topIndex, 0);
            // The limit holds for a delta of 0 as well: with an empty list, a topIndex of 29 must
            // come back to 0 although nothing is scrolled.
            EXPECT_LE(listViewState().topIndex, count > 0 ? count - 1 : 0);
        }
    }
    paint();
}

using IntegerSettingsTest = ContentTest;

// ContentTest already brings in the framework's Test class, so only the parameter interface is
// added; TestWithParam would bring in Test a second time.
class IntegerKeyTest : public ContentTest, public ::testing::WithParamInterface<IntegerKey> {};

// The fixture's font is 10 pixels high: even, so that (INT_MAX + 1) rows wrap to a height of 0
// in 32 bits. A font of 1 pixel makes a page as many lines as the text area has pixels.
TEST_P(IntegerKeyTest, AtTheEndsOfItsRangeLeavesTheViewWorking) {
    const IntegerKey& key = GetParam();
    for (int font : {10, 1}) {
        fontHeight = font;
        writeSettings(viewSettings(""));
        ASSERT_EQ(startPlugin(), 0);
        int width = 200;
        for (int32_t value : extremes) {
            SCOPED_TRACE("font " + std::to_string(font) + ", " + key.alongside + keyLine(key.key, value));
            // Alternates 202 and 200, so that successive settings texts are built with different
            // widths and a read does not find the same one again.
            width = width == 200 ? 202 : 200;
            writeSettings(viewSettings(keyLine(key.key, value) + key.alongside, width));
            {
                // The inner block ends the watchdog with the read, so its minute does not have to
                // cover the painting and input that follow.
                Watchdog watchdog("a settings read", 60000);
                broadcast("@Skimlet.settings.read");
            }
            const FeedSettings& settings = feedSettings();
            EXPECT_GE(settings.fontHeight, 1);
            // Holds for the row counts whose product does not fit: with a font of 1 pixel, INT_MAX
            // + 1 rows would read as -2147483648 in 32 bits.
            EXPECT_GE(settings.lineHeight, settings.fontHeight);
            giveItems(30);
            paint();
            pressEveryKey();
            clickEverywhere();
            turnTheWheel();
            // A failed ASSERT in paint() does not leave this body by itself; without the check the
            // remaining values would run on and bury the first failure.
            if (HasFatalFailure())
                return;
        }
        TearDown();
    }
}

// The framework finds this through the argument's namespace, so it must stay beside IntegerKey;
// otherwise a failure would show the struct's raw bytes.
void PrintTo(const IntegerKey& key, std::ostream* out) {
    *out << key.key;
}

// Test names must be unique and may hold only letters, digits and underscores. The index separates
// keys listed twice, such as width; feed[1].maxItems becomes "9_feed_1__maxItems".
std::string keyName(const ::testing::TestParamInfo<IntegerKey>& info) {
    std::string name = std::to_string(info.index) + "_";
    for (const char* c = info.param.key; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryIntegerKey, IntegerKeyTest, ::testing::ValuesIn(integerKeys), keyName);

// The feed commands take their numbers from any text a broadcast carries.
TEST_F(IntegerSettingsTest, FeedCommandNumbersAtTheEndsOfTheRange) {
    fontHeight = 10;
    writeSettings(viewSettings(""));
    ASSERT_EQ(startPlugin(), 0);
    giveItems(30);
    // None is a feed position, and none wraps to one.
    const std::string numbers[] = {"-2147483648", "-2147483647", "-1",          "2147483647",
                                   "2147483648",  "4294967296",  "4294967297",  "-4294967296",
                                   "-4294967295", "99999999999999999999999"};
    // Cut to 32 bits, 4294967296 and -4294967296 would become 0, and 4294967297 and -4294967295
    // would become 1, both real feeds. A parser that wraps would toggle or rename them, which the
    // checks after the loop would show.
    for (const std::string& number : numbers) {
        SCOPED_TRACE(number);
        for (const std::string& command :
             {"feeds.toggle " + number, "feeds.maxitems 0 " + number, "feeds.maxitems " + number + " 5",
              "feeds.caption " + number + " text", "feeds.url " + number + " http://example.org/"}) {
            broadcast(("@Skimlet." + command).c_str());
            paint();
            pressEveryKey();
            turnTheWheel();
        }
        // "feeds.maxitems 0" may have stored the number just tried, so a usable limit is put back
        // before the next one.
        broadcast("@Skimlet.feeds.maxitems 0 100");
    }
    ASSERT_EQ(feedList().count(), 2);
    EXPECT_TRUE(feedList().at(0).enabled);
    EXPECT_TRUE(feedList().at(1).enabled);
    EXPECT_STREQ(feedList().at(0).caption(), "");
    EXPECT_STREQ(feedList().at(1).url(), "");
}

// What "feeds.maxitems" stores: the number when a 32-bit value holds it, nothing otherwise.
TEST_F(IntegerSettingsTest, MaxItemsTakesEveryThirtyTwoBitNumberAndNothingBeyond) {
    fontHeight = 10;
    writeSettings(viewSettings(""));
    ASSERT_EQ(startPlugin(), 0);
    const struct {
        const char* number;
        int32_t stored;
    } cases[] = {{"2147483647", INT_MAX}, {"-2147483648", INT_MIN}, {"2147483648", 7},
                 {"-2147483649", 7},      {"4294967303", 7},        {"99999999999999999999", 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        // Puts a known 7 in place, so that a refused number is seen as 7 still standing. For
        // 2147483648, wrapping would give INT_MIN and limiting would give INT_MAX.
        broadcast("@Skimlet.feeds.maxitems 0 7");
        broadcast((std::string("@Skimlet.feeds.maxitems 0 ") + c.number).c_str());
        EXPECT_EQ(feedList().at(0).maxItems, c.stored);
    }
}

TEST_F(IntegerSettingsTest, FeedCountHasAMaximumOfAThousand) {
    // The limit itself, the first value above it and two far above: larger counts are cut to 1000,
    // not refused.
    for (int32_t count : {1000, 1001, 35792, INT_MAX}) {
        SCOPED_TRACE(count);
        writeSettings(viewSettings(keyLine("feedCount", count)));
        Watchdog watchdog("a start with many feeds", 120000);
        ASSERT_EQ(startPlugin(), 0);
        EXPECT_EQ(feedList().count(), 1000);
        TearDown();
    }
}

// SetTimer as the plugin calls it, recorded and then passed on.
std::vector<UINT> timerIntervals;
// Must be set before the import is replaced, since the recorder calls through it without a check.
FARPROC originalSetTimer = nullptr;
UINT_PTR WINAPI recordSetTimer(HWND window, UINT_PTR id, UINT interval, TIMERPROC callback) {
    timerIntervals.push_back(interval);
    using SetTimerFn = UINT_PTR(WINAPI*)(HWND, UINT_PTR, UINT, TIMERPROC);
    // Passing the call on gives the plugin a real timer id to keep and to kill later.
    return reinterpret_cast<SetTimerFn>(reinterpret_cast<void*>(originalSetTimer))(window, id, interval, callback);
}

TEST_F(IntegerSettingsTest, TheTimerIntervalIsTheMinutesTimesSixtyThousandInUnsigned32Bits) {
    fontHeight = 10;
    writeSettings(viewSettings(""));
    ASSERT_EQ(startPlugin(), 0);
    originalSetTimer = GetProcAddress(GetModuleHandleA("user32.dll"), "SetTimer");
    const FARPROC recorder = reinterpret_cast<FARPROC>(reinterpret_cast<void*>(recordSetTimer));
    // The null test comes first, so no import is replaced when the address was not found. It is
    // done after the start, so the start's own timer is not recorded.
    ASSERT_TRUE(originalSetTimer && replaceImport(GetModuleHandleA(nullptr), originalSetTimer, recorder));
    const struct {
        int32_t minutes;
        // The product modulo 4294967296: 71583 * 60000 = 4294980000, which leaves 12704; -1 gives
        // 4294967296 - 60000 = 4294907296. INT_MIN gives 0 because 60000 is even.
        UINT interval;
    } cases[] = {{10, 600000u},          {0, 0u},
                 {35791, 2147460000u},   {35792, 2147520000u},
                 {71582, 4294920000u},   {71583, 12704u},
                 {-1, 4294907296u},      {INT_MAX, 4294907296u},
                 {INT_MIN, 0u},          {1000000000, 3601842176u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minutes);
        writeSettings(viewSettings(keyLine("timer", c.minutes)));
        timerIntervals.clear();
        broadcast("@Skimlet.settings.read");
        // A read arms the timer exactly once, even for an interval of 0; the size must be known
        // before the element is read.
        ASSERT_EQ(timerIntervals.size(), 1u);
        EXPECT_EQ(timerIntervals[0], c.interval);
    }
    // The same call with the two addresses exchanged puts the real function back.
    replaceImport(GetModuleHandleA(nullptr), recorder, originalSetTimer);
}

} // namespace
