// base_settings_test.cpp — the frame's settings keys as the host's files hold them: defaults,
// the key scheme, style names, the colour key, the docked rules and the write after a move.
#include <string>
#include <vector>

#include "frame/base_settings_list.h"
#include "host/shell/host_exports.h"
#include "tests/support/listed_settings.h"
#include "hosted_plugin.h"
#include "host/shell/slit_window.h"

namespace {
// Follows settings from the plugin's .rc file into the frame state, the window and the host's
// records, and back into the file on a write. Each test has a fixture and plugin copy of its own,
// so there is no settings file until the test writes one through copy. start() makes the first
// read; the "@Skimlet.settings.read" broadcast or a style reload makes later ones. The file must
// therefore be written before the step that reads it, and results are compared once that step has
// settled.
TEST_F(HostedPlugin, WithoutASettingsFileEveryKeyHasItsDefault) {
    ASSERT_EQ(start(), 0);
    const PluginFrameState& f = frame();
    EXPECT_EQ(f.x, 100);
    EXPECT_EQ(f.y, 100);
    EXPECT_EQ(f.width, 100);
    EXPECT_EQ(f.height, 100);
    EXPECT_FALSE(f.alphaEnabled);
    EXPECT_EQ(f.alphaValue, 100);
    EXPECT_FALSE(f.sctEnabled);
    EXPECT_EQ(f.sctColor, RGB(255, 0, 255));
    EXPECT_FALSE(f.alwaysOnTop);
    EXPECT_FALSE(f.pluginToggle);
    EXPECT_FALSE(f.inSlit);
    EXPECT_EQ(f.windowStyleIndex, -1);
    EXPECT_EQ(f.windowStyle, GetSettingPtr(-1));
    // The colour has its default even while the colour key is off, but no brush is made for it.
    EXPECT_EQ(probe().colorKeyBrush().get(), nullptr);

    RECT rect;
    GetWindowRect(window(), &rect);
    EXPECT_EQ(rect.left, 100);
    EXPECT_EQ(rect.top, 100);
    // Right and bottom are position plus size: 100 + 100 = 200.
    EXPECT_EQ(rect.right, 200);
    EXPECT_EQ(rect.bottom, 200);
    // An exact match, so a stray WS_EX_LAYERED would fail here; exStyle() leaves out
    // WS_EX_TOPMOST, hence the separate check below.
    EXPECT_EQ(exStyle(), WS_EX_TOOLWINDOW);
    EXPECT_FALSE(topmost());
    EXPECT_EQ(probe().slitWindow(), nullptr);
    EXPECT_TRUE(devhost::slitRecords().empty());
}

TEST_F(HostedPlugin, KeysReachTheHostAsNameDotKeyColon) {
    // Only the first line is the plugin's key; the others look alike but are not.
    copy.writeSettings("Skimlet.width: 250\nwidth: 999\nheight: 40\nOther.y: 9\nSkimlet.x: 7\n");
    ASSERT_EQ(start(), 0);
    EXPECT_EQ(frame().width, 250);
    // The bare "height: 40" lacks the "Skimlet." prefix, so the default of 100 stands.
    EXPECT_EQ(frame().height, 100);
    // This line has the full prefix and is found even though lines with other names come before
    // it.
    EXPECT_EQ(frame().x, 7);
    EXPECT_EQ(frame().y, 100);
    EXPECT_EQ(probe().readSettingInt("width", 0), 250);
    // An unusual fallback shows that the caller's own default comes back for an absent key.
    EXPECT_EQ(probe().readSettingInt("nothing", -5), -5);
}

// The host matches keys loosely, so the exact bytes of every key are checked as asked for.
TEST_F(HostedPlugin, ReadAndWriteAskForEveryKeyExactlyAndInOrder) {
    ASSERT_EQ(start(), 0);
    send("@Skimlet.settings.write");
    // Adds one more request after the write, which is matched by the last expected entry.
    EXPECT_EQ(probe().readSettingInt("width", 0), 100);
    std::vector<std::string> asked;
    for (const devhost::SettingsRequest& request : devhost::settingsRequests()) {
        EXPECT_EQ(request.path, frame().settingsPath) << request.key;
        asked.push_back(request.function + " " + request.key);
    }
    // Every key of the list, in its order, by the host function of its kind; then the keys it
    // marks as written back, and nothing else.
    const std::vector<ListedSetting> listed = {LISTED_SETTINGS(BASE_SETTINGS_LIST)};
    std::vector<std::string> expected;
    for (const ListedSetting& setting : listed)
        expected.push_back(std::string(setting.readFunction) + " Skimlet." + setting.key + ":");
    // A second pass, because the start reads the whole list before the broadcast writes anything;
    // a single loop would expect reads and writes interleaved.
    for (const ListedSetting& setting : listed) {
        if (setting.written)
            expected.push_back(std::string(setting.writeFunction) + " Skimlet." + setting.key + ":");
    }
    expected.push_back("ReadInt Skimlet.width:");
    // Comparing the whole vectors also catches a repeated, extra or misplaced request.
    EXPECT_EQ(asked, expected);
}

TEST_F(HostedPlugin, StyleWindowNamesTheHostElementInAnyCase) {
    const struct {
        const char* value;
        int index;
    } cases[] = {{"LaBeL", 4}, {"label", 4}, {"WINDOWLABEL", 5}, {"windowlabel", 5}, {"Clock", 6},
                 {"toolbar", 1}, {"frame", -1}, {"", -1}};
    ASSERT_EQ(start(), 0);
    // One running plugin goes through all the cases, so each read must replace the previous
    // result: "frame" follows "toolbar" and has to bring the index from 1 back to -1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        copy.writeSettings(std::string("Skimlet.style.window: ") + c.value + "\n");
        send("@Skimlet.settings.read");
        EXPECT_EQ(frame().windowStyleIndex, c.index);
        EXPECT_EQ(frame().windowStyle, GetSettingPtr(c.index));
    }
}

class HostWithNoStyleElement : public HostedPlugin {
protected:
    // SetUp takes the options, and GoogleTest runs it after the constructor but before the test
    // body, where setting this would be too late.
    HostWithNoStyleElement() { hostOptions.elementForNoStyle = true; }
};

// The host answers index -1 with an element of its own: the frame must ask for it and use it.
TEST_F(HostWithNoStyleElement, NoStyleNameUsesWhatTheHostGivesForMinusOne) {
    StyleElement* element = GetSettingPtr(-1);
    // Without an element of the host's own, the pointer comparison below would prove nothing and
    // the colour checks would dereference null.
    ASSERT_NE(element, nullptr);
    for (const char* name : {"", "frame"}) {
        SCOPED_TRACE(name);
        copy.writeSettings(std::string("Skimlet.style.window: ") + name + "\n");
        // The first name is read by the start and the second by a broadcast to the running plugin,
        // so both ways of reading are covered.
        if (window())
            send("@Skimlet.settings.read");
        else
            ASSERT_EQ(start(), 0);
        EXPECT_EQ(frame().windowStyleIndex, -1);
        EXPECT_EQ(frame().windowStyle, element);
        // The record is taken from the surface during a paint, so these two lines show that the
        // element was drawn with and not just stored.
        EXPECT_EQ(record().backgroundPixel, element->color);
        EXPECT_EQ(record().textColor, element->textColor);
    }
}

TEST_F(HostedPlugin, ColourKeyWithoutAColourIsMagenta) {
    copy.writeSettings("Skimlet.sctEnabled: true\n");
    ASSERT_EQ(start(), 0);
    EXPECT_EQ(frame().sctColor, RGB(255, 0, 255));
    // The same colour must turn up in four places: the frame state, this brush, the layered window
    // call and the painted corner pixel. If one differed, the background would not become
    // transparent.
    HBRUSH brush = probe().colorKeyBrush().get();
    ASSERT_NE(brush, nullptr);
    LOGBRUSH shape;
    // GetObjectA answers the number of bytes it filled in, so the full size means shape can be
    // read.
    ASSERT_EQ(GetObjectA(brush, sizeof shape, &shape), static_cast<int>(sizeof shape));
    EXPECT_EQ(shape.lbStyle, static_cast<UINT>(BS_SOLID));
    EXPECT_EQ(shape.lbColor, RGB(255, 0, 255));
    EXPECT_EQ(layered().colorKey, RGB(255, 0, 255));
    EXPECT_EQ(record().backgroundPixel, RGB(255, 0, 255));
}

TEST_F(HostedPlugin, DockedWindowStaysOpaqueAfterEveryReadAndTheFileKeepsItsValues) {
    // The file asks for docking and both kinds of transparency at once; docking has to win in the
    // running state.
    const std::string settings = "Skimlet.inSlit: true\nSkimlet.alphaEnabled: true\nSkimlet.sctEnabled: true\n";
    copy.writeSettings(settings);
    ASSERT_EQ(start(), 0);
    ASSERT_EQ(probe().slitWindow(), devhost::slitWindow());
    send("@Skimlet.settings.read");
    EXPECT_FALSE(frame().alphaEnabled);
    EXPECT_FALSE(frame().sctEnabled);
    devhost::reloadStyle(); // HOST_MSG_RECONFIGURE
    settle();
    EXPECT_FALSE(frame().alphaEnabled);
    EXPECT_FALSE(frame().sctEnabled);
    EXPECT_EQ(exStyle(), WS_EX_TOOLWINDOW);
    // Zero calls means the window was not made layered even for a moment between the reads.
    EXPECT_EQ(layered().calls, 0);
    // Three reads: the start, the broadcast and the reconfigure message.
    EXPECT_EQ(log(), "init\nreadSettings\nreadSettings\nreadSettings\n");
    // The forced-off flags stay in memory; the file still says true for both.
    EXPECT_EQ(copy.readSettings(), settings);
}

TEST_F(HostedPlugin, LaterReadsChangeTheDockingFlagOnly) {
    copy.writeSettings("Skimlet.inSlit: false\n");
    ASSERT_EQ(start(), 0);
    copy.writeSettings("Skimlet.inSlit: true\n");
    send("@Skimlet.settings.read");
    EXPECT_TRUE(frame().inSlit);
    // The flag follows the file, but the running window is not docked by a later read and the host
    // records no docking.
    EXPECT_EQ(probe().slitWindow(), nullptr);
    EXPECT_TRUE(devhost::slitRecords().empty());
}

TEST_F(HostedPlugin, SettingsWriteAfterAMoveStoresThePositionAndTouchesNothingElse) {
    // The comment, the blank line, another plugin's key and the unusual key order are there so
    // that a rewrite of the whole file would show.
    const std::string before = "! Skimlet, hand-edited\n"
                               "Skimlet.x: 10\n"
                               "Skimlet.alphaEnabled: false\n"
                               "Skimlet.sctColor: #123456\n"
                               "Skimlet.y: 20\n"
                               "\n"
                               "Other.x: 5\n"
                               "Skimlet.width: 120\n"
                               "Skimlet.height: 80\n"
                               "Skimlet.style.window: LABEL\n";
    copy.writeSettings(before);
    ASSERT_EQ(start(), 0);
    // What the drag loop of a Ctrl click does to the window.
    SetWindowPos(window(), nullptr, 300, 250, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    settle();
    EXPECT_EQ(copy.readSettings(), before); // moves change the running state only
    send("@Skimlet.settings.write");
    // Only x (10 to 300) and y (20 to 250) differ; the size is unchanged and LABEL keeps its
    // capitals.
    EXPECT_EQ(copy.readSettings(), "! Skimlet, hand-edited\n"
                                   "Skimlet.x: 300\n"
                                   "Skimlet.alphaEnabled: false\n"
                                   "Skimlet.sctColor: #123456\n"
                                   "Skimlet.y: 250\n"
                                   "\n"
                                   "Other.x: 5\n"
                                   "Skimlet.width: 120\n"
                                   "Skimlet.height: 80\n"
                                   "Skimlet.style.window: LABEL\n");
    // There is one readSettings only: neither the move nor the write makes the frame read again.
    EXPECT_EQ(log(), "init\nreadSettings\nwriteSettings\n");
}

TEST_F(HostedPlugin, WriteAddsMissingGeometryKeysOnly) {
    ASSERT_EQ(start(), 0);
    send("@Skimlet.settings.write");
    // Just the position and size are written back; flags, colour and style names are not added
    // with their defaults.
    EXPECT_EQ(copy.readSettings(), "Skimlet.x: 100\nSkimlet.y: 100\nSkimlet.width: 100\nSkimlet.height: 100\n");
}

TEST_F(HostedPlugin, AlwaysOnTopFollowsEveryRead) {
    copy.writeSettings("Skimlet.alwaysOnTop: true\n");
    ASSERT_EQ(start(), 0);
    EXPECT_TRUE(topmost());
    copy.writeSettings("Skimlet.alwaysOnTop: false\n");
    send("@Skimlet.settings.read");
    EXPECT_FALSE(topmost());
    // The third read comes from the host's style reload instead of a broadcast, and must also move
    // and resize the window.
    copy.writeSettings("Skimlet.alwaysOnTop: true\nSkimlet.x: 33\nSkimlet.width: 77\n");
    devhost::reloadStyle();
    settle();
    EXPECT_TRUE(topmost());
    RECT rect;
    GetWindowRect(window(), &rect);
    EXPECT_EQ(rect.left, 33);
    // The rectangle is in screen coordinates, so the width is the difference: 110 - 33 = 77.
    EXPECT_EQ(rect.right - rect.left, 77);
}
}
