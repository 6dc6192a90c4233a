// Pictures of a plugin window as the user sees it: read from the screen for an ordinary window,
// from what the plugin handed to UpdateLayeredWindow for a layered one.
#include "host/host_runtime.h"
#include "host/probes/layered_capture.h"
#include "host/probes/window_picture.h"
#include "plugin_sandbox.h"

#include <gtest/gtest.h>

namespace {

// Checks captured pictures pixel by pixel against a test plugin whose colours and window kind come
// from its settings. Each test starts the plugin through the fixture, captures its window or
// fetches the record of its last UpdateLayeredWindow call, and compares single pixels as Rgba
// values. The comparison and stream operators are what the test macros use to match and print
// them. Settings have to be written before the plugin loads, and the runtime must be running by
// then.
struct Rgba {
    int r, g, b, a;
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

std::ostream& operator<<(std::ostream& out, const Rgba& p) {
    return out << "(" << p.r << "," << p.g << "," << p.b << "," << p.a << ")";
}

Rgba pixel(const devhost::Picture& picture, int x, int y) {
    const uint8_t* p = devhost::pixelAt(picture, x, y);
    // Bytes lie between 0 and 255, so -1 can equal no expected colour: a point without a pixel
    // fails its comparison instead of being read through a null pointer.
    if (!p)
        return {-1, -1, -1, -1};
    return {p[0], p[1], p[2], p[3]};
}

class WindowPicture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sandbox.ok());
        pluginPath = sandbox.addPlugin("Painter.dll");
        ASSERT_FALSE(pluginPath.empty());
        // Written before startRuntime, which gets its path in the options. The solid red is what
        // the ordinary window's test looks for in the toolbar band.
        sandbox.write("style.rc", "toolbar.color: #FF0000\ntoolbar.gradient: solid\n");
        devhost::RuntimeOptions options;
        options.stylePath = sandbox.file("style.rc");
        ASSERT_TRUE(devhost::startRuntime(options));
    }
    void TearDown() override {
        // The plugin goes first, while the runtime it was started under still exists. The test
        // library calls TearDown even when SetUp stopped at a failed assertion.
        devhost::unloadPlugin(plugin);
        devhost::stopRuntime();
    }
    // Returns null when loading or starting fails, so each test asserts on the window before using
    // it. The messages pumped in between let the new window handle what is queued for it before
    // anything is captured.
    HWND start(const std::string& settings) {
        sandbox.write("Painter.rc", settings);
        if (!devhost::loadPlugin(plugin, pluginPath) || devhost::startPlugin(plugin, devhost::StartMode::Ex) != 0)
            return nullptr;
        devhost::pumpMessagesFor(100);
        return devhost::pluginWindow();
    }

    PluginSandbox sandbox;
    std::string pluginPath;
    devhost::Plugin plugin;
};

TEST_F(WindowPicture, OrdinaryWindowIsReadFromTheScreen) {
    HWND window = start("HostTest.color: #204060\n");
    ASSERT_NE(window, nullptr);
    devhost::Picture picture;
    std::string error;
    ASSERT_TRUE(devhost::captureWindow(window, picture, error)) << error;
    EXPECT_EQ(picture.width, 64);
    EXPECT_EQ(picture.height, 48);
    EXPECT_EQ(pixel(picture, 32, 20), (Rgba{0x20, 0x40, 0x60, 255}));
    EXPECT_EQ(pixel(picture, 0, 45), (Rgba{255, 0, 0, 255})) << "the band drawn with the toolbar element";

    // The same window and picture object that just worked must now fail, with the reason in error.
    ShowWindow(window, SW_HIDE);
    EXPECT_FALSE(devhost::captureWindow(window, picture, error));
    EXPECT_EQ(error, "window is hidden");
}

TEST_F(WindowPicture, LayeredWindowGivesItsLastUpdateWithTheColourKeyTransparent) {
    HWND window = start("HostTest.layered: true\nHostTest.color: #00FF00\n");
    ASSERT_NE(window, nullptr);
    devhost::LayeredUpdate update;
    ASSERT_TRUE(devhost::lastLayeredUpdate(window, update));
    EXPECT_EQ(update.flags, static_cast<DWORD>(ULW_COLORKEY));
    EXPECT_EQ(update.colorKey, RGB(255, 0, 255));
    EXPECT_FALSE(update.hadBlend);
    // Starting the plugin makes exactly one update; the later tests count on from this 1.
    EXPECT_EQ(update.calls, 1);
    EXPECT_TRUE(update.succeeded);

    devhost::Picture picture;
    std::string error;
    ASSERT_TRUE(devhost::captureWindow(window, picture, error)) << error;
    EXPECT_EQ(picture.width, 64);
    // The plugin paints its left part in the key colour. The capture keeps that colour but sets
    // alpha to 0, while x = 50 lies in the other part and stays opaque.
    EXPECT_EQ(pixel(picture, 5, 20), (Rgba{255, 0, 255, 0})) << "the key colour's half is see-through";
    EXPECT_EQ(pixel(picture, 50, 20), (Rgba{0, 255, 0, 255}));
}

TEST_F(WindowPicture, EachLayeredUpdateRecordsWhetherItTookEffect) {
    HWND window = start("HostTest.layered: true\n");
    ASSERT_NE(window, nullptr);
    // Without the layered style the same call is refused.
    SetWindowLongA(window, GWL_EXSTYLE, WS_EX_TOOLWINDOW);
    // The style set above replaces all extended bits, so leaving out WS_EX_LAYERED removes it. The
    // broadcast makes the plugin present again.
    devhost::broadcast("@HostTest.present");
    devhost::LayeredUpdate update;
    ASSERT_TRUE(devhost::lastLayeredUpdate(window, update));
    // A refused call counts too: one from the start and this one. The record must describe the
    // latest call, not the last that worked.
    EXPECT_EQ(update.calls, 2);
    EXPECT_FALSE(update.succeeded);
    EXPECT_NE(update.error, 0u);
    SetWindowLongA(window, GWL_EXSTYLE, WS_EX_TOOLWINDOW | WS_EX_LAYERED);
    devhost::broadcast("@HostTest.present");
    ASSERT_TRUE(devhost::lastLayeredUpdate(window, update));
    EXPECT_EQ(update.calls, 3);
    EXPECT_TRUE(update.succeeded);
}

// A picture beyond the probe's bound is not copied: the plugin's call returns the system's answer
// (a copy of 8192 x 8192 once threw through the plugin and ended the host), and the record says
// that its picture was dropped, until a picture of a size it can keep arrives again.
TEST_F(WindowPicture, LayeredPictureTooLargeToKeepIsDroppedAndSaysSo) {
    HWND window = start("HostTest.layered: true\nHostTest.color: #00FF00\n");
    ASSERT_NE(window, nullptr);
    struct Case {
        int width, height;
        bool kept;
    };
    // The order matters: a small picture after a dropped one shows that keeping resumes, and a
    // dropped one after that shows that no older picture is left behind. The last two sit on
    // either side of the bound: 4096 x 4096 is kept, one column more is not.
    const Case cases[] = {
        {8192, 8192, false},
        {64, 48, true},
        {4097, 4096, false},
        {4096, 4096, true},
    };
    // Starts at 1 for the update made when the plugin started; each pass adds the one its
    // broadcast causes, dropped or not.
    int calls = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        SetWindowPos(window, nullptr, 0, 0, c.width, c.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        RECT client;
        // The system may limit a window's size, and then the case would test other dimensions than
        // it names.
        GetClientRect(window, &client);
        ASSERT_EQ(client.right, c.width) << "the window takes the size asked";
        devhost::broadcast("@HostTest.present");
        devhost::LayeredUpdate update;
        ASSERT_TRUE(devhost::lastLayeredUpdate(window, update));
        EXPECT_EQ(update.calls, ++calls);
        EXPECT_EQ(update.size.cx, c.width);
        EXPECT_EQ(update.pictureDropped, !c.kept);
        devhost::Picture picture;
        std::string error;
        EXPECT_EQ(devhost::captureWindow(window, picture, error), c.kept) << error;
        if (c.kept) {
            // Ten pixels from the right edge lies outside the key colour's part at both kept
            // widths: x is 54 of 64 and 4086 of 4096.
            EXPECT_EQ(pixel(picture, c.width - 10, 20), (Rgba{0, 255, 0, 255}));
        } else {
            EXPECT_TRUE(update.picture.rgba.empty());
            EXPECT_EQ(error, "layered window whose last UpdateLayeredWindow picture could not be kept");
        }
    }
}

} // namespace
