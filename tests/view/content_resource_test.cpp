// content_resource_test.cpp — the content's drawing objects are counted by the frame's ledger:
// paints, settings reads and keys give back all they take, endPlugin leaves none of them alive,
// and nothing the content selects stays selected past its scope.
#include "content_fixture.h"

#include "engine/feed_lock.h"
#include "engine/feed_model.h"
#include "frame/content_hooks.h"
#include "frame/frame_state.h"
#include "frame/window_surface.h"
#include "kit/owners.h"
#include "tests/support/gdi_ledger.h"
#include "view/feed_store.h"
#include "view/list_view.h"

#include <memory>
#include <string>

namespace {

// Counts the drawing objects the plugin makes and releases while it runs in this process, once for
// each of three drawing modes. The first test takes a snapshot of the ledger before the start and
// another after a first paint, then paints, reads settings and presses keys: the number of live
// objects must stay level while the number of created ones grows. After endPlugin it must be back
// at the first snapshot. The second test calls the paint hook on a context of its own and compares
// the selected objects before and after. Both put the mode's key ahead of these settings and fill
// the feed before they paint.
const char* const SETTINGS =
    "Skimlet.x: 0\nSkimlet.y: 0\nSkimlet.width: 200\nSkimlet.height: 124\n"
    "Skimlet.descriptionLines: 1\nSkimlet.showTitlebar: true\n"
    "Skimlet.style.window: toolbar\nSkimlet.style.list: label\n"
    "Skimlet.style.select: buttonpressed\nSkimlet.style.description: clock\n"
    "Skimlet.feedCount: 1\nSkimlet.feed[1].enabled: true\nSkimlet.feed[1].maxItems: 100\n";

// Gives the feed enough items for headers with separators, a selection and a list to scroll.
void giveItems(int count) {
    FeedLock lock;
    Feed& feed = feedList().at(0);
    feed.clearItems();
    for (int i = 0; i < count; ++i) {
        auto item = std::make_unique<FeedItem>();
        item->title.set(("item " + std::to_string(i)).c_str());
        item->link.set(("http://example.org/" + std::to_string(i)).c_str());
        feed.addItem(std::move(item));
    }
    // As an update leaves a feed that it has read.
    feed.beginUpdate();
    feed.endUpdate();
    rebuildDisplayList();
}

HWND pluginWindow() {
    return frameState()->window;
}

// Composes and shows a new picture, the content's paint hook included.
void paintOnce() {
    requestRedraw();
    UpdateWindow(pluginWindow());
    MSG message;
    // Takes this window's redraw messages and leaves its others in the queue. The UpdateWindow
    // after the loop paints at once whatever their handling has invalidated.
    while (PeekMessageA(&message, pluginWindow(), FRAME_MSG_REDRAW, FRAME_MSG_REDRAW, PM_REMOVE))
        DispatchMessageA(&message);
    UpdateWindow(pluginWindow());
}

// The parameter is the text put in front of SETTINGS, empty for the ordinary mode.
class ContentResources : public ContentTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ContentResources, PaintsSettingsReadsAndKeysComeBackToTheLedgersBaseline) {
    // Taken before the plugin exists, for comparison after endPlugin. Later checks use
    // differences, so counts left by earlier tests in this process do not matter.
    const GdiAuditCounts beforeStart = gdiAuditCounts();
    fontHeight = 10;
    writeSettings(std::string(GetParam()) + SETTINGS);
    ASSERT_EQ(startPlugin(), 0);
    ASSERT_NE(pluginWindow(), nullptr);
    giveItems(12);
    listViewState().selectedIndex = 1;
    // This paint comes before the baseline, so that objects made once and then kept are already
    // counted in it.
    paintOnce();
    ASSERT_NE(separatorPen(), nullptr);

    const GdiAuditCounts baseline = gdiAuditCounts();
    for (int i = 0; i < 200; ++i)
        paintOnce();
    const GdiAuditCounts painted = gdiAuditCounts();
    // At least 400 creations show that the paints took place; without them, level live counts
    // would prove nothing.
    EXPECT_GE(painted.created - baseline.created, 200 * 2) << "every paint makes its list picture and its context";
    // Equality with the baseline finds even a single object lost in 200 paints.
    EXPECT_EQ(painted.liveObjects, baseline.liveObjects);
    EXPECT_EQ(painted.liveDCs, baseline.liveDCs);

    for (int i = 0; i < 30; ++i) {
        broadcast("@Skimlet.settings.read");
        paintOnce();
    }
    const GdiAuditCounts read = gdiAuditCounts();
    // One pen for the read plus the picture and its context for the paint make three each time, 90
    // in all.
    EXPECT_GE(read.created - painted.created, 30 * 3) << "every read makes a pen, and every paint its picture";
    EXPECT_EQ(read.liveObjects, baseline.liveObjects);
    EXPECT_EQ(read.liveDCs, baseline.liveDCs);

    for (int i = 0; i < 40; ++i) {
        // Two steps down and one page up in turn: of 40 keys, 27 are VK_DOWN and 13 VK_PRIOR.
        SendMessageA(pluginWindow(), WM_KEYDOWN, i % 3 == 2 ? VK_PRIOR : VK_DOWN, 1);
        paintOnce();
    }
    const GdiAuditCounts pressed = gdiAuditCounts();
    EXPECT_EQ(pressed.liveObjects, baseline.liveObjects);
    EXPECT_EQ(pressed.liveDCs, baseline.liveDCs);
    EXPECT_EQ(pressed.selectionFaults, beforeStart.selectionFaults);
    EXPECT_EQ(pressed.offThreadCalls, beforeStart.offThreadCalls);

    // The plugin ends here and not in TearDown, so that the ledger can be read afterwards.
    ASSERT_EQ(stopPlugin(), 1);
    EXPECT_EQ(separatorPen(), nullptr);
    const GdiAuditCounts stopped = gdiAuditCounts();
    EXPECT_EQ(stopped.liveObjects, beforeStart.liveObjects) << "objects of the plugin outlive endPlugin";
    EXPECT_EQ(stopped.liveDCs, beforeStart.liveDCs);
    EXPECT_EQ(stopped.created - beforeStart.created, stopped.released - beforeStart.released);
    EXPECT_EQ(stopped.selectionFaults, beforeStart.selectionFaults);
    EXPECT_EQ(stopped.offThreadCalls, beforeStart.offThreadCalls);
}

INSTANTIATE_TEST_SUITE_P(Modes, ContentResources,
                         ::testing::Values("", "Skimlet.alphaEnabled: true\n", "Skimlet.sctEnabled: true\n"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                             // The names go by position and must follow the order of the values
                             // above.
                             return std::string(p.index == 0 ? "Ordinary" : p.index == 1 ? "Alpha" : "ColourKey");
                         });

// The paint hook selects a bitmap, the font and the pen into contexts of its own and into the
// one it is given: afterwards that context holds exactly what it held before.
TEST_P(ContentResources, ThePaintHookLeavesNoSelectionBehind) {
    fontHeight = 10;
    writeSettings(std::string(GetParam()) + SETTINGS);
    ASSERT_EQ(startPlugin(), 0);
    giveItems(12);
    listViewState().selectedIndex = 1;
    const GdiAuditCounts before = gdiAuditCounts();

    WindowDC screen;
    MemoryDC memory(screen.get());
    GdiObject<HBITMAP> target(CreateCompatibleBitmap(screen.get(), frameState()->width, frameState()->height));
    ASSERT_NE(target.get(), nullptr);
    // Locals are destroyed in reverse order, so this selection ends before the bitmap is deleted
    // and before the context goes.
    Selection targetSelection(memory.get(), target.get());
    const UINT kinds[] = {OBJ_BITMAP, OBJ_FONT, OBJ_PEN, OBJ_BRUSH};
    HGDIOBJ held[4];
    for (int k = 0; k < 4; ++k)
        held[k] = GetCurrentObject(memory.get(), kinds[k]);
    // Shows that the target was really selected, so the comparison below starts from a known
    // state.
    EXPECT_EQ(held[0], target.get());

    contentPaint(memory.get());

    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(GetCurrentObject(memory.get(), kinds[k]), held[k]) << "object kind " << kinds[k];
    EXPECT_NE(GetCurrentObject(memory.get(), OBJ_PEN), separatorPen());
    const GdiAuditCounts after = gdiAuditCounts();
    // A hook that returned early would pass the selection checks as well; the two creations rule
    // that out.
    EXPECT_GE(after.created - before.created, 2) << "the hook painted no list";
    EXPECT_EQ(after.selectionFaults, before.selectionFaults);
}

}
