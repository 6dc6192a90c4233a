// settings_access_test.cpp — the frame's settings helpers and base settings in the in-process
// plugin, with single host functions replaced to see what reaches the host.
#include "content_fixture.h"

#include "frame/content_hooks.h"
#include "frame/frame_state.h"
#include "frame/host_functions.h"
#include "frame/settings_access.h"
#include "frame/window_surface.h"
#include "view/feed_settings_record.h"

#include <climits>
#include <string>
#include <vector>

namespace {

// Checks what the frame's settings helpers ask of the host and what they make of the answers.
// HostFunctionSwap puts a recording or altered function into one entry of the plugin's host table
// and keeps the real one in a global, through which the replacement passes calls on. The tests
// start the plugin before they swap, then trigger a read directly or by broadcast. The recorders
// are globals that outlast a test, so they are reset before each measurement.
std::vector<std::string> colorKeys;
ReadColorFn hostReadColor = nullptr;
COLORREF recordReadColor(const char* path, const char* key, const char* defaultColor) {
    colorKeys.push_back(key ? key : "(null)");
    return hostReadColor(path, key, defaultColor);
}

int nullFontElements = 0;
CreateStyleFontFn hostCreateStyleFont = nullptr;
HFONT recordCreateStyleFont(StyleElement* element) {
    nullFontElements += element == nullptr;
    return hostCreateStyleFont(element);
}

GetSettingPtrFn hostGetSettingPtr = nullptr;
StyleElement* noToolbar(int index) {
    // Index 1 alone is answered with null; other indexes still reach the host.
    return index == 1 ? nullptr : hostGetSettingPtr(index);
}

// Replaces one entry of the plugin's table of host functions while it lives.
template <class Fn> class HostFunctionSwap {
public:
    // slot refers to the table entry itself, so the destructor's assignment restores it. saved
    // reads through slot and has to stay declared after it. The body sets original before the
    // entry changes, so the replacement has a function to call from its first use.
    HostFunctionSwap(Fn HostFunctions::*entry, Fn replacement, Fn& original)
        : slot(const_cast<HostFunctions&>(host()).*entry), saved(slot) {
        original = saved;
        slot = replacement;
    }
    ~HostFunctionSwap() { slot = saved; }
    HostFunctionSwap(const HostFunctionSwap&) = delete;
    HostFunctionSwap& operator=(const HostFunctionSwap&) = delete;

private:
    Fn& slot;
    Fn saved;
};

using SettingsAccessTest = ContentTest;

TEST_F(SettingsAccessTest, AColourKeyTooLongForTheBufferNeverReachesTheHost) {
    ASSERT_EQ(startPlugin(), 0);
    HostFunctionSwap<ReadColorFn> swap(&HostFunctions::ReadColor, recordReadColor, hostReadColor);
    // Already SETTINGS_KEY_SIZE characters long before any prefix or colon is added.
    const std::string overlong(SETTINGS_KEY_SIZE, 'k');
    const struct {
        const char* defaultColor;
        COLORREF expected;
    } cases[] = {{"#FF00FF", RGB(255, 0, 255)}, {"#12ab34", RGB(0x12, 0xab, 0x34)}, {"#000000", RGB(0, 0, 0)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.defaultColor);
        colorKeys.clear();
        EXPECT_EQ(readSettingColor(overlong.c_str(), c.defaultColor), c.expected);
        EXPECT_TRUE(colorKeys.empty());
    }
    // The counterpart: a short key does reach the recorder, with prefix and colon added, which
    // shows that the empty list above wasn't due to a swap without effect.
    colorKeys.clear();
    EXPECT_EQ(readSettingColor("sctColor", "#FF00FF"), RGB(255, 0, 255));
    EXPECT_EQ(colorKeys, std::vector<std::string>{"Skimlet.sctColor:"});
}

TEST_F(SettingsAccessTest, AHostWithoutAToolbarElementIsNotAskedForItsFont) {
    writeSettings("Skimlet.showTitlebar: true\nSkimlet.descriptionLines: 2\n");
    ASSERT_EQ(startPlugin(), 0);
    HostFunctionSwap<GetSettingPtrFn> styles(&HostFunctions::GetSettingPtr, noToolbar, hostGetSettingPtr);
    HostFunctionSwap<CreateStyleFontFn> fonts(&HostFunctions::CreateStyleFont, recordCreateStyleFont,
                                              hostCreateStyleFont);
    nullFontElements = 0;
    // Makes the running plugin read its settings again, now with both replacements in place.
    broadcast("@Skimlet.settings.read");
    EXPECT_EQ(nullFontElements, 0);
    EXPECT_EQ(hostState()->font.get(), nullptr);
    // Text is then drawn in the system's font, and the lines are as high as its cell.
    EXPECT_GE(feedSettings().fontHeight, 1);
    // With descriptionLines at 2 a line is three font heights, so a height of 16 would give 48.
    EXPECT_EQ(feedSettings().lineHeight, 3 * feedSettings().fontHeight);
    // Painting is forced while the swaps still hold, so the drawing code runs without a font of
    // its own.
    requestRedraw();
    UpdateWindow(frameState()->window);
}

TEST_F(SettingsAccessTest, WindowSizesAreKeptBetweenNothingAndSixteenThousandPixels) {
    ASSERT_EQ(startPlugin(), 0);
    const struct {
        int32_t stored, size;
    } cases[] = {{INT_MIN, 0}, {-1, 0}, {0, 0}, {1, 1}, {300, 300}, {16384, 16384}, {16385, 16384},
                 {35792, 16384}, {INT_MAX, 16384}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // One running plugin goes through all the cases, each with a rewritten file and a new
        // read. A stored -1 must come out as 0 and 16385 as 16384, for width and height alike.
        writeSettings("Skimlet.width: " + std::to_string(c.stored) + "\nSkimlet.height: " + std::to_string(c.stored) +
                      "\nSkimlet.alphaEnabled: true\n");
        broadcast("@Skimlet.settings.read");
        EXPECT_EQ(frameState()->width, c.size);
        EXPECT_EQ(frameState()->height, c.size);
    }
}

} // namespace
