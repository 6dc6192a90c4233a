// window_surface_test.cpp — the surface and its two ways to the screen: the extended style and
// UpdateLayeredWindow call per transparency mode, the cached picture of an ordinary window,
// what the content finds in the surface, and redraws requested from another thread.
#include <cstdio>

#include "host/shell/host_exports.h"
#include "hosted_plugin.h"

namespace {
// One transparency mode: the settings that choose it and the UpdateLayeredWindow call they must
// lead to. For an opaque row flags, alpha and key are not looked at, and alpha is compared only
// with ULW_ALPHA. The name becomes part of the test's name, so it keeps to letters and digits.
struct TransparencyCase {
    const char* name;
    const char* settings;
    bool layered;
    DWORD flags;      // of the UpdateLayeredWindow call
    BYTE alpha;       // constant alpha, when ULW_ALPHA
    COLORREF key;     // key colour handed over
};

class Transparency : public HostedPlugin, public ::testing::WithParamInterface<TransparencyCase> {};

TEST_P(Transparency, ExtendedStyleAndLayeredUpdateFollowTheSettings) {
    const TransparencyCase& c = GetParam();
    copy.writeSettings(std::string("Skimlet.width: 120\nSkimlet.height: 80\n") + c.settings);
    ASSERT_EQ(start(), 0);
    EXPECT_EQ(exStyle(), c.layered ? WS_EX_TOOLWINDOW | WS_EX_LAYERED : WS_EX_TOOLWINDOW);
    // An ordinary window gets its picture through paint messages, so not even one layered update
    // may have happened, and the checks of such an update below do not apply.
    if (!c.layered) {
        EXPECT_EQ(layered().calls, 0);
        return;
    }
    int updates = layered().calls;
    ASSERT_GT(updates, 0);
    EXPECT_TRUE(layered().succeeded) << "the start's last update";
    probe().requestRedraw();
    EXPECT_EQ(layered().calls, updates + 1); // at once, without a paint message
    const devhost::LayeredUpdate update = layered();
    EXPECT_TRUE(update.succeeded);
    EXPECT_TRUE(update.destinationGiven);
    // Without a position UpdateLayeredWindow leaves the window where it is, so a redraw cannot
    // move it.
    EXPECT_FALSE(update.positionGiven);
    EXPECT_EQ(update.size.cx, 120);
    EXPECT_EQ(update.size.cy, 80);
    EXPECT_TRUE(update.sourcePointGiven);
    EXPECT_EQ(update.sourcePoint.x, 0);
    EXPECT_EQ(update.sourcePoint.y, 0);
    EXPECT_EQ(update.sourceBitmap, frame().surface.get());
    // The pixel (3, 3) lies inside the spot the content fills, so the update must carry the
    // content's drawing and not just the background.
    EXPECT_EQ(layeredPixel(TEST_SPOT.left + 1, TEST_SPOT.top + 1), static_cast<COLORREF>(record().paintColor));
    EXPECT_EQ(update.flags, c.flags);
    EXPECT_EQ(update.colorKey, c.key);
    if (c.flags == ULW_ALPHA) {
        ASSERT_TRUE(update.hadBlend);
        EXPECT_EQ(update.blend.BlendOp, AC_SRC_OVER);
        EXPECT_EQ(update.blend.BlendFlags, 0);
        EXPECT_EQ(update.blend.SourceConstantAlpha, c.alpha);
        // An AlphaFormat of 0 makes the constant alpha hold for the whole window; alpha bytes in
        // the surface itself are ignored.
        EXPECT_EQ(update.blend.AlphaFormat, 0);
    } else {
        EXPECT_FALSE(update.hadBlend);
        // ULW_COLORKEY leaves pixels of the key colour transparent, so a background filled with it
        // lets only the content's drawing show.
        EXPECT_EQ(record().backgroundPixel, c.key); // the background is the key colour
    }

    // Switched off again by a later read: the window stops being layered and paints itself.
    copy.writeSettings("Skimlet.width: 120\nSkimlet.height: 80\n");
    send("@Skimlet.settings.read");
    EXPECT_EQ(exStyle(), WS_EX_TOOLWINDOW);
    int paints = record().paints;
    probe().requestRedraw();
    settle();
    EXPECT_EQ(record().paints, paints + 1);
    // Still the one call counted above: neither the settings read nor the redraw after it may
    // update a window that is no longer layered.
    EXPECT_EQ(layered().calls, updates + 1);
}

// SourceConstantAlpha is a single byte, so larger settings keep their low eight bits: 300 gives
// 300 - 256 = 44, and 256 gives 0, a fully transparent window. Alpha100 sets no value and gets the
// default of 100. With both modes on the colour key wins and the 50 goes unused: #204060 arrives
// as the key and no blend is passed.
INSTANTIATE_TEST_SUITE_P(
    Modes, Transparency,
    ::testing::Values(
        TransparencyCase{"Opaque", "", false, 0, 0, 0},
        TransparencyCase{"Alpha100", "Skimlet.alphaEnabled: true\n", true, ULW_ALPHA, 100, 0},
        TransparencyCase{"Alpha300", "Skimlet.alphaEnabled: true\nSkimlet.alphaValue: 300\n", true, ULW_ALPHA, 44, 0},
        TransparencyCase{"Alpha256", "Skimlet.alphaEnabled: true\nSkimlet.alphaValue: 256\n", true, ULW_ALPHA, 0, 0},
        TransparencyCase{"ColourKey", "Skimlet.sctEnabled: true\nSkimlet.sctColor: #00ff00\n", true, ULW_COLORKEY, 0,
                         RGB(0, 255, 0)},
        TransparencyCase{"BothGiveColourKey",
                         "Skimlet.sctEnabled: true\nSkimlet.sctColor: #204060\nSkimlet.alphaEnabled: true\n"
                         "Skimlet.alphaValue: 50\n",
                         true, ULW_COLORKEY, 0, RGB(0x20, 0x40, 0x60)}),
    [](const ::testing::TestParamInfo<TransparencyCase>& p) { return std::string(p.param.name); });

// One running window through every transparency mode: after each settings read the last
// UpdateLayeredWindow call took effect, and an opaque window gets none at all.
TEST_F(HostedPlugin, EachModeChangeEndsWithAnUpdateThatTookEffect) {
    // The steps run on one window, each from the state the last one left, so their order is part
    // of the test: alpha to colour key with no opaque step between, then to opaque, back to alpha
    // and to opaque again.
    const struct {
        const char* name;
        const char* settings;
        DWORD flags; // 0: opaque
    } steps[] = {
        {"alpha", "Skimlet.alphaEnabled: true\nSkimlet.alphaValue: 60\n", ULW_ALPHA},
        {"colour key", "Skimlet.sctEnabled: true\n", ULW_COLORKEY},
        {"both", "Skimlet.sctEnabled: true\nSkimlet.alphaEnabled: true\n", ULW_COLORKEY},
        {"opaque", "", 0},
        {"alpha again, resized", "Skimlet.alphaEnabled: true\nSkimlet.width: 130\n", ULW_ALPHA},
        {"opaque again", "", 0},
    };
    ASSERT_EQ(start(), 0);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        copy.writeSettings(step.settings);
        int updates = layered().calls;
        send("@Skimlet.settings.read");
        if (step.flags == 0) {
            probe().requestRedraw();
            settle();
            EXPECT_EQ(exStyle(), WS_EX_TOOLWINDOW);
            EXPECT_EQ(layered().calls, updates);
            continue;
        }
        EXPECT_EQ(exStyle(), WS_EX_TOOLWINDOW | WS_EX_LAYERED);
        // The read may update more than once, so the count is only required to grow, and success
        // is asked of the last call alone.
        EXPECT_GT(layered().calls, updates);
        EXPECT_EQ(layered().flags, step.flags);
        EXPECT_TRUE(layered().succeeded) << "the read's own last update";
        EXPECT_EQ(layered().size.cx, frame().width);
        updates = layered().calls;
        probe().requestRedraw();
        EXPECT_EQ(layered().calls, updates + 1);
        EXPECT_TRUE(layered().succeeded);
    }
}

COLORREF windowPixel(HWND window, int x, int y) {
    // The WindowDC is a temporary that lives to the end of the whole expression, so the pixel is
    // read before the DC is given back.
    return GetPixel(WindowDC(window).get(), x, y);
}

TEST_F(HostedPlugin, OrdinaryWindowPaintsFromTheCacheUntilARedraw) {
    ASSERT_EQ(start(), 0);
    int paints = record().paints;
    ASSERT_EQ(paints, 1);
    ASSERT_NE(frame().surface.get(), nullptr);
    EXPECT_EQ(windowPixel(window(), TEST_SPOT.left + 1, TEST_SPOT.top + 1), static_cast<COLORREF>(record().paintColor));

    for (int i = 0; i < 2; ++i) {
        // Invalidating and then updating forces a paint message through at once. Both rounds must
        // be served from the cached surface, so the content's paint count stays where it was.
        InvalidateRect(window(), nullptr, FALSE);
        UpdateWindow(window());
    }
    EXPECT_EQ(record().paints, paints);

    // The new colour tells a freshly composed picture from the cached one. requestRedraw drops the
    // surface at once but composes nothing yet; that happens during settle.
    record().paintColor = RGB(200, 10, 10);
    probe().requestRedraw();
    EXPECT_EQ(frame().surface.get(), nullptr);
    settle();
    EXPECT_EQ(record().paints, paints + 1);
    EXPECT_EQ(windowPixel(window(), TEST_SPOT.left + 1, TEST_SPOT.top + 1), RGB(200, 10, 10));
}

// What the host itself draws for an element, for comparison with the surface's background.
COLORREF hostGradientPixel(StyleElement* element, int width, int height, int x, int y) {
    BITMAPINFO info{};
    // A positive height gives bottom-up rows, and with 32 uncompressed bits per pixel this is the
    // same form as the frame's surface, so colours can be compared exactly.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    MemoryDC dc(nullptr);
    GdiObject<HBITMAP> bitmap(CreateDIBSection(dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    // Locals are destroyed in reverse order, so the selection goes before the bitmap and the
    // bitmap before the DC. GDI does not delete a bitmap that is still selected.
    Selection selected(dc.get(), bitmap.get());
    RECT rect = {0, 0, width, height};
    MakeStyleGradient(dc.get(), &rect, element, true);
    return GetPixel(dc.get(), x, y);
}

TEST_F(HostedPlugin, ContentPaintsOnTheSurfaceWithTheFrameFontAndStyle) {
    const struct {
        const char* style;
        int index;
    } cases[] = {{"label", 4}, {"toolbar", 1}, {"", -1}};
    copy.writeSettings("Skimlet.width: 90\nSkimlet.height: 70\n");
    ASSERT_EQ(start(), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        copy.writeSettings(std::string("Skimlet.width: 90\nSkimlet.height: 70\nSkimlet.style.window: ") + c.style + "\n");
        send("@Skimlet.settings.read");
        const TestContentRecord& seen = record();
        EXPECT_EQ(seen.selectedFont, probe().hostState()->font.get());
        EXPECT_NE(seen.selectedFont, nullptr);
        EXPECT_EQ(seen.selectedBitmap, frame().surface.get());
        EXPECT_EQ(seen.backgroundMode, TRANSPARENT);
        EXPECT_EQ(seen.surfaceShape.dsBm.bmWidth, 90);
        EXPECT_EQ(seen.surfaceShape.dsBm.bmHeight, 70);
        EXPECT_EQ(seen.surfaceShape.dsBm.bmBitsPixel, 32);
        EXPECT_EQ(seen.surfaceShape.dsBmih.biHeight, 70); // bottom-up rows
        EXPECT_EQ(seen.surfaceShape.dsBmih.biCompression, static_cast<DWORD>(BI_RGB));
        StyleElement* element = GetSettingPtr(c.index);
        if (element) {
            devhost::GradientCall gradient;
            // The frame's call is fetched before hostGradientPixel runs, because that calls
            // MakeStyleGradient itself.
            ASSERT_TRUE(devhost::lastGradientCall(gradient));
            EXPECT_EQ(gradient.bitmap, frame().surface.get());
            EXPECT_EQ(gradient.element, element);
            EXPECT_EQ(gradient.rect.left, 0);
            EXPECT_EQ(gradient.rect.top, 0);
            EXPECT_EQ(gradient.rect.right, 90);
            EXPECT_EQ(gradient.rect.bottom, 70);
            EXPECT_TRUE(gradient.bordered);
            EXPECT_EQ(seen.textColor, element->textColor);
            // The corner (0, 0) and the middle of 90 by 70, (45, 35), are both compared, so a
            // gradient drawn at another size or without its border can be noticed.
            EXPECT_EQ(seen.backgroundPixel, hostGradientPixel(element, 90, 70, 0, 0));
            EXPECT_EQ(seen.centrePixel, hostGradientPixel(element, 90, 70, 45, 35));
        } else {
            // No element: the system's window colours keep the text readable.
            EXPECT_EQ(seen.backgroundPixel, GetSysColor(COLOR_WINDOW));
            EXPECT_EQ(seen.centrePixel, GetSysColor(COLOR_WINDOW));
            EXPECT_EQ(seen.textColor, GetSysColor(COLOR_WINDOWTEXT));
            EXPECT_NE(GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOWTEXT));
        }
    }
}

TEST_F(HostedPlugin, EmptyWindowComposesNothingAndRecovers) {
    // With a width of 0 there is nothing to compose, yet the start must still succeed. The content
    // is first asked to paint when the window gets a size of 30 by 50.
    copy.writeSettings("Skimlet.width: 0\nSkimlet.height: 50\n");
    ASSERT_EQ(start(), 0);
    EXPECT_EQ(record().paints, 0);
    EXPECT_EQ(frame().surface.get(), nullptr);
    SetWindowPos(window(), nullptr, 0, 0, 30, 50, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    settle();
    EXPECT_EQ(record().paints, 1);
    EXPECT_NE(frame().surface.get(), nullptr);
}

struct RedrawStorm {
    const TestPluginProbe* probe;
    volatile LONG* paintColor;
    COLORREF finalColor;
};

DWORD WINAPI requestRedraws(void* param) {
    auto* storm = static_cast<RedrawStorm*>(param);
    for (int i = 0; i < 1000; ++i) {
        // The colour changes only before the last of the 1000 requests, so it can reach the screen
        // only in a picture composed after that point. The exchange is interlocked because the
        // window thread may be painting with the value at the same moment.
        if (i == 999)
            InterlockedExchange(storm->paintColor, static_cast<LONG>(storm->finalColor));
        storm->probe->requestRedraw();
    }
    return 0;
}

// The parameter is true for a layered window, where a redraw on the window thread updates at once,
// and false for an ordinary one, where it waits for a paint message.
class RedrawThreads : public HostedPlugin, public ::testing::WithParamInterface<bool> {};

// The window thread paints and redraws itself while a second thread floods it with requests.
TEST_P(RedrawThreads, RequestsFromAnotherThreadAreCarriedOutOnTheWindowThread) {
    bool layered = GetParam();
    copy.writeSettings(layered ? "Skimlet.alphaEnabled: true\n" : "");
    ASSERT_EQ(start(), 0);
    RedrawStorm storm = {&probe(), &record().paintColor, RGB(1, 99, 201)};
    Handle worker(CreateThread(nullptr, 0, requestRedraws, &storm, 0, nullptr));
    ASSERT_NE(worker.get(), nullptr);
    bool finished = devhost::pumpMessagesUntil(
        [&] {
            probe().requestRedraw();
            UpdateWindow(window());
            return WaitForSingleObject(worker.get(), 0) == WAIT_OBJECT_0;
        },
        60000);
    ASSERT_TRUE(finished);
    // The worker has ended, but requests it posted may still be waiting for this thread.
    settle();

    EXPECT_EQ(record().paintOverlaps, 0);
    EXPECT_EQ(record().paintsOffThread, 0);
    EXPECT_EQ(probe().gdiAudit().offThreadCalls, 0); // the surface too stays on the window thread
    if (layered) {
        EXPECT_EQ(layeredPixel(TEST_SPOT.left + 1, TEST_SPOT.top + 1), RGB(1, 99, 201));
    } else {
        EXPECT_NE(frame().surface.get(), nullptr);
        EXPECT_EQ(windowPixel(window(), TEST_SPOT.left + 1, TEST_SPOT.top + 1), RGB(1, 99, 201));
    }
    // Everything posted has been carried out: a further request is composed at once again.
    int paints = record().paints;
    probe().requestRedraw();
    settle();
    // One more and no more: a request left over from the storm could show up here as an extra
    // paint.
    EXPECT_EQ(record().paints, paints + 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, RedrawThreads, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             return std::string(p.param ? "Layered" : "Ordinary");
                         });
}
