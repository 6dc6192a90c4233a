// Style elements as a plugin receives them: which indexes exist, what the style file changes,
// and what the drawing functions put on a device context.
#include "host/shell/host_exports.h"
#include "host/host_runtime.h"
#include "host/probes/png_writer.h"
#include "host/probes/window_picture.h"
#include "canvas.h"
#include "plugin_sandbox.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

namespace {

// SetUp starts nothing: each test calls start with the style text it needs, and TearDown stops the
// runtime. A test that wants a second style must stop the first runtime itself before starting
// again.
class Style : public ::testing::Test {
protected:
    void TearDown() override { devhost::stopRuntime(); }
    // With no text stylePath stays unset and the built-in elements apply. A failed assertion in
    // here returns from start only, not from the calling test.
    void start(const std::string& styleFile = "") {
        devhost::RuntimeOptions options;
        if (!styleFile.empty()) {
            sandbox.write("style.rc", styleFile);
            options.stylePath = sandbox.file("style.rc");
        }
        ASSERT_TRUE(devhost::startRuntime(options));
    }
    PluginSandbox sandbox;
};

TEST_F(Style, OnlyIndexesOneToSixHaveElementsAndTheyDiffer) {
    start();
    for (int index : {-1, 0, 7, 100, INT_MIN, INT_MAX})
        EXPECT_EQ(GetSettingPtr(index), nullptr) << index;
    // A set merges equal colours, so at least 5 among six elements allows just one pair to share a
    // colour.
    std::set<COLORREF> colors;
    for (int index = 1; index <= 6; ++index) {
        StyleElement* element = GetSettingPtr(index);
        ASSERT_NE(element, nullptr) << index;
        EXPECT_EQ(GetSettingPtr(index), element) << "the same element on every call";
        EXPECT_GT(element->fontHeight, 0);
        EXPECT_NE(element->fontFace[0], '\0');
        colors.insert(element->color);
    }
    EXPECT_GE(colors.size(), 5u) << "a plugin using the wrong index should look wrong";
}

TEST_F(Style, StyleFileSetsTheNamedFieldsInAnyCaseAndLeavesTheRest) {
    start();
    // Copied by value, because the runtime they come from is stopped before the comparison.
    // defaults[i] belongs to index i + 1.
    StyleElement defaults[6];
    for (int i = 0; i < 6; ++i)
        defaults[i] = *GetSettingPtr(i + 1);
    devhost::stopRuntime();

    // The mixed case of the keys and of "Horizontal" is deliberate, and "nonsense" stands where a
    // number belongs.
    start("Label.Color: #102030\nlabel.GRADIENT: Horizontal\nlabel.colorTo: #405060\n"
          "label.textColor: #aabbcc\nlabel.font: Courier New\nlabel.fontHeight: 21\n"
          "clock.color: #010203\nclock.gradient: solid\nclock.fontHeight: nonsense\n");
    const StyleElement& label = *GetSettingPtr(4);
    EXPECT_EQ(label.color, RGB(0x10, 0x20, 0x30));
    EXPECT_EQ(label.colorTo, RGB(0x40, 0x50, 0x60));
    EXPECT_EQ(label.gradient, STYLE_HORIZONTAL);
    EXPECT_EQ(label.textColor, RGB(0xAA, 0xBB, 0xCC));
    EXPECT_STREQ(label.fontFace, "Courier New");
    EXPECT_EQ(label.fontHeight, 21);
    const StyleElement& clock = *GetSettingPtr(6);
    EXPECT_EQ(clock.color, RGB(1, 2, 3));
    EXPECT_EQ(clock.colorTo, RGB(1, 2, 3)) << "a solid element without colorTo";
    EXPECT_EQ(clock.gradient, STYLE_SOLID);
    // Text that is not a number leaves the default height; defaults[5] is index 6.
    EXPECT_EQ(clock.fontHeight, defaults[5].fontHeight);
    // The elements the file does not mention.
    for (int index : {1, 2, 3, 5}) {
        const StyleElement& element = *GetSettingPtr(index);
        EXPECT_EQ(element.color, defaults[index - 1].color) << index;
        EXPECT_EQ(element.textColor, defaults[index - 1].textColor) << index;
    }
}

// A plugin may hold on to the pointer over a reload: the values change in place, so what it reads
// through the old address is the new style.
TEST_F(Style, ReloadKeepsTheElementAddressesAndTakesTheNewValues) {
    start("toolbar.color: #111111\n");
    StyleElement* toolbar = GetSettingPtr(1);
    EXPECT_EQ(toolbar->color, RGB(0x11, 0x11, 0x11));
    // The same path the runtime was started with, so the reload finds the new text.
    sandbox.write("style.rc", "toolbar.color: #222222\n");
    devhost::reloadStyle();
    EXPECT_EQ(GetSettingPtr(1), toolbar);
    EXPECT_EQ(toolbar->color, RGB(0x22, 0x22, 0x22));
}

TEST_F(Style, CreateStyleFontGivesAFontOfTheElementsFaceAndHeight) {
    start("toolbar.font: Arial\ntoolbar.fontHeight: 17\n");
    HFONT font = CreateStyleFont(GetSettingPtr(1));
    ASSERT_NE(font, nullptr);
    LOGFONTA description = {};
    // GetObjectA returns the number of bytes it stored, so this also shows that the handle really
    // is a font.
    ASSERT_EQ(GetObjectA(font, sizeof description, &description), static_cast<int>(sizeof description));
    EXPECT_STREQ(description.lfFaceName, "Arial");
    // A positive lfHeight means the cell height and a negative one the character height, so the
    // sign matters as much as the 17.
    EXPECT_EQ(description.lfHeight, 17);
    EXPECT_TRUE(DeleteObject(font)) << "the caller owns the font";
    // Deleting the first font must not affect a later call: each caller gets a font it may delete.
    GdiObject<HFONT> second(CreateStyleFont(GetSettingPtr(1)));
    EXPECT_NE(second.get(), nullptr);
    EXPECT_EQ(CreateStyleFont(nullptr), nullptr);
}

TEST_F(Style, MakeStyleGradientFillsTheRectangleOnlyWithTheElementsBackground) {
    start("button.color: #FF0000\nbutton.colorTo: #0000FF\nbutton.gradient: vertical\n"
          "label.color: #00FF00\nlabel.colorTo: #0000FF\nlabel.gradient: horizontal\n"
          "clock.color: #123456\nclock.gradient: solid\n");
    {
        Canvas canvas(40, 40);
        // Right and bottom are exclusive, as in all GDI rectangles: pixels 10 to 29 are filled and
        // 30 is already outside.
        RECT rect = {10, 10, 30, 30};
        MakeStyleGradient(canvas.get(), &rect, GetSettingPtr(6), true);
        EXPECT_EQ(canvas.at(10, 10), RGB(0x12, 0x34, 0x56));
        EXPECT_EQ(canvas.at(29, 29), RGB(0x12, 0x34, 0x56));
        EXPECT_EQ(canvas.at(9, 20), RGB(255, 255, 255)) << "nothing outside the rectangle";
        EXPECT_EQ(canvas.at(30, 20), RGB(255, 255, 255));
        EXPECT_EQ(canvas.at(20, 30), RGB(255, 255, 255));
    }
    {
        Canvas canvas(40, 40);
        RECT rect = {0, 0, 40, 40};
        MakeStyleGradient(canvas.get(), &rect, GetSettingPtr(2), true);
        // Bounds rather than exact values, since a gradient's first and last rows need not hit the
        // end colours exactly.
        EXPECT_GT(GetRValue(canvas.at(20, 0)), 230);
        EXPECT_LT(GetBValue(canvas.at(20, 0)), 25);
        EXPECT_GT(GetBValue(canvas.at(20, 39)), 230) << "colorTo at the bottom";
        EXPECT_EQ(canvas.at(0, 5), canvas.at(39, 5)) << "vertical: rows are even";
    }
    {
        Canvas canvas(40, 40);
        RECT rect = {0, 0, 40, 40};
        // Green to blue from left to right, so the first column must be nearly pure green and the
        // last nearly pure blue.
        MakeStyleGradient(canvas.get(), &rect, GetSettingPtr(4), true);
        EXPECT_GT(GetGValue(canvas.at(0, 20)), 230);
        EXPECT_GT(GetBValue(canvas.at(39, 20)), 230) << "colorTo at the right";
        EXPECT_EQ(canvas.at(5, 0), canvas.at(5, 39)) << "horizontal: columns are even";
        // Nothing is checked after these two calls: they only have to return when the element or
        // the rectangle is null.
        MakeStyleGradient(canvas.get(), &rect, nullptr, true);
        MakeStyleGradient(canvas.get(), nullptr, GetSettingPtr(4), true);
    }
}

} // namespace
