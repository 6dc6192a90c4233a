// The host with a real plugin library loaded into it: start modes and the slit, stickiness,
// menus recorded, printed and chosen by path, the notification log, the editor call.
#include "frame/host_interface.h"
#include "host/shell/host_exports.h"
#include "host/host_runtime.h"
#include "plugin_sandbox.h"
#include "host/shell/slit_window.h"
#include "host/shell/notification_standin.h"
#include "host/shell/message_routes.h"
#include "host/shell/host_menu.h"
#include "host/shell/call_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the host runtime inside the test process with a real plugin library loaded from a per-test
// sandbox. A test first writes any settings file, then calls startHost and startPlugin, because
// the plugin picks its settings up when it starts. rightClick makes the plugin show a menu, which
// the host records, and choose then picks from that recorded menu. Results come back through the
// host's own records: slit messages, menu text, notification lines and editor launches.
class HostWithPlugin : public ::testing::Test {
protected:
    // A failed assertion here makes the framework skip the test body but still run TearDown, so
    // the teardown calls must cope with a plugin that was never loaded.
    void SetUp() override {
        ASSERT_TRUE(sandbox.ok());
        pluginPath = sandbox.addPlugin("TestPlugin.dll");
        ASSERT_FALSE(pluginPath.empty());
    }
    // The plugin goes first, while the runtime it registered with still exists. Tests that never
    // call stopPlugin arrive here with the plugin still started.
    void TearDown() override {
        devhost::unloadPlugin(plugin);
        devhost::stopRuntime();
    }

    // Takes the options by value and overwrites the menu recording flag and the log path, so a
    // caller's settings for those two are lost while others, such as editorPath, pass through. The
    // caller's own copy stays as it was and can be reused.
    void startHost(devhost::RuntimeOptions options = devhost::RuntimeOptions()) {
        options.recordMenus = true;
        options.notificationLogPath = sandbox.file("events.log");
        ASSERT_TRUE(devhost::startRuntime(options));
    }
    // Loads and starts in one go, so a second call in the same test needs an unloadPlugin before
    // it. The assertions return from this helper only; the calling test carries on after a
    // failure.
    void startPlugin(devhost::StartMode mode) {
        ASSERT_TRUE(devhost::loadPlugin(plugin, pluginPath));
        ASSERT_EQ(devhost::startPlugin(plugin, mode), 0);
        ASSERT_NE(devhost::pluginWindow(), nullptr);
    }
    void rightClick() {
        HWND window = devhost::pluginWindow();
        // SendMessageA returns once the window procedure has handled the message, so the menu is
        // already recorded when rightClick ends. The release carries no MK_RBUTTON because the
        // button is no longer down by then.
        SendMessageA(window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
        SendMessageA(window, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
    }
    // A null value means that none was given, while "" is a real, empty value: choose("Name")
    // fails but choose("Name", "") succeeds. lastError is written on failure only, so it keeps an
    // older message after a success.
    bool choose(const std::string& path, const char* value = nullptr) {
        std::string error;
        bool chosen = devhost::chooseMenuPath(devhost::splitMenuPath(path), value, error);
        if (!chosen)
            lastError = error;
        return chosen;
    }
    std::string lastEvent() const {
        const auto& lines = devhost::notificationLines();
        // An empty log gives an empty string, so a comparison fails normally instead of calling
        // back() on an empty list.
        return lines.empty() ? std::string() : lines.back();
    }

    // Declared before plugin and therefore destroyed after it, since members are destroyed in
    // reverse order.
    PluginSandbox sandbox;
    std::string pluginPath;
    devhost::Plugin plugin;
    std::string lastError;
};

// One runtime serves the four cases and only the plugin is reloaded between them. Ex follows the
// inSlit setting, Plain stays undocked even with the setting true, and Slit docks even with it
// false.
TEST_F(HostWithPlugin, StartModesDecideDockingAndStopReportsEndPlugin) {
    struct Case {
        devhost::StartMode mode;
        bool inSlitSetting;
        bool docked;
    };
    const Case cases[] = {
        {devhost::StartMode::Ex, false, false},   {devhost::StartMode::Ex, true, true},
        {devhost::StartMode::Plain, true, false}, {devhost::StartMode::Slit, false, true},
    };
    startHost();
    for (const Case& c : cases) {
        // Packs both inputs into one number for the failure message: a mode numbered 2 with the
        // setting true would show as 21.
        SCOPED_TRACE(static_cast<int>(c.mode) * 10 + c.inSlitSetting);
        sandbox.write("TestPlugin.rc", std::string("HostTest.inSlit: ") + (c.inSlitSetting ? "true" : "false") + "\n");
        // Slit records pile up over the loop, so each case counts from its own starting size. The
        // docked second case adds two, and the third must then find that size unchanged.
        size_t before = devhost::slitRecords().size();
        startPlugin(c.mode);
        // The handle is kept because it is still needed after the stop, to check that the window
        // is gone and that the add record named it.
        HWND window = devhost::pluginWindow();
        EXPECT_EQ(devhost::isDocked(window), c.docked);
        EXPECT_EQ(GetParent(window) == devhost::slitWindow(), c.docked);
        EXPECT_TRUE(devhost::isSticky(window));
        EXPECT_EQ(devhost::stopPlugin(plugin), 1);
        EXPECT_FALSE(IsWindow(window));
        const auto& records = devhost::slitRecords();
        if (c.docked) {
            // A fatal check, because the lines below index two records past the old size. Docking
            // must leave exactly one add followed by one remove.
            ASSERT_EQ(records.size(), before + 2);
            EXPECT_EQ(records[before].message, static_cast<UINT>(SLIT_MSG_ADD));
            EXPECT_EQ(records[before + 1].message, static_cast<UINT>(SLIT_MSG_REMOVE));
            EXPECT_EQ(records[before].window, window);
        } else {
            EXPECT_EQ(records.size(), before);
        }
        // Leaves the shared plugin object free for the loadPlugin call of the next case.
        devhost::unloadPlugin(plugin);
    }
}

// Pins the return codes: 0 for a start, 1 for a stop, and -1 for either call out of turn. The
// refused second start must not disturb the running plugin, which is why the next stop still gives
// 1.
TEST_F(HostWithPlugin, StopBeforeStartAndStartTwiceAreRefused) {
    startHost();
    ASSERT_TRUE(devhost::loadPlugin(plugin, pluginPath));
    EXPECT_EQ(devhost::stopPlugin(plugin), -1);
    EXPECT_EQ(devhost::startPlugin(plugin, devhost::StartMode::Ex), 0);
    EXPECT_EQ(devhost::startPlugin(plugin, devhost::StartMode::Ex), -1);
    EXPECT_EQ(devhost::stopPlugin(plugin), 1);
    EXPECT_EQ(devhost::stopPlugin(plugin), -1);
    // A separate object, so the failed load cannot touch the fixture's plugin, which TearDown
    // unloads.
    devhost::Plugin missing;
    EXPECT_FALSE(devhost::loadPlugin(missing, sandbox.file("absent.dll")));
}

TEST_F(HostWithPlugin, PluginWindowIsTheFirstRegisteredPluginNotTheHostsOwn) {
    startHost();
    EXPECT_EQ(devhost::pluginWindow(), nullptr);
    ASSERT_EQ(devhost::windowsRegisteredFor(HOST_MSG_BROADCAST).size(), 1u) << "the notification stand-in";
    startPlugin(devhost::StartMode::Ex);
    std::vector<HWND> registered = devhost::windowsRegisteredFor(HOST_MSG_BROADCAST);
    ASSERT_EQ(registered.size(), 2u);
    EXPECT_EQ(registered[1], devhost::pluginWindow());
    EXPECT_EQ(devhost::windowsRegisteredFor(HOST_MSG_RECONFIGURE),
              std::vector<HWND>{devhost::pluginWindow()});
}

TEST_F(HostWithPlugin, MenuTreeShowsKindsValuesChecksAndNesting) {
    // Must be written before the plugin starts; these values reappear below as 60 and "Ann Lee",
    // blank included.
    sandbox.write("TestPlugin.rc", "HostTest.level: 60\nHostTest.name: Ann Lee\n");
    startHost();
    startPlugin(devhost::StartMode::Ex);
    // Starting the plugin shows no menu by itself, so the counter is 0 and the tree text empty
    // until the right click.
    EXPECT_EQ(devhost::menusShown(), 0);
    EXPECT_EQ(devhost::lastMenuTree(), "");
    rightClick();
    EXPECT_EQ(devhost::menusShown(), 1);
    // Nesting is two blanks per level. Brackets after a title hold the menu's id, [x] or [ ] is
    // the check state, a number carries its range, and the text after the arrow is the command to
    // broadcast. Ping addresses Chimebox directly, while Level, Name and Write send commands to
    // the plugin.
    EXPECT_EQ(devhost::lastMenuTree(), "menu \"HostTest\" [HostTest_IDMain]\n"
                                       "  item [x] \"Ping\" -> \"@Chimebox.addevent ping\"\n"
                                       "  number \"Level\" = 60 (0..100) -> \"@HostTest.level\"\n"
                                       "  text \"Name\" = \"Ann Lee\" -> \"@HostTest.name\"\n"
                                       "  separator\n"
                                       "  submenu \"More\" [HostTest_IDMore]\n"
                                       "    item [ ] \"Write\" -> \"@HostTest.write\"\n"
                                       "    label \"just a label\"\n");
}

TEST_F(HostWithPlugin, ChoosingByPathBroadcastsTheCommandWithTheValue) {
    startHost();
    startPlugin(devhost::StartMode::Ex);
    rightClick();
    EXPECT_TRUE(choose("Ping"));
    EXPECT_EQ(lastEvent(), "@Chimebox.addevent ping");
    EXPECT_TRUE(choose("Level", "42"));
    EXPECT_EQ(lastEvent(), "@Chimebox.addevent level 42");
    EXPECT_TRUE(choose("Level", "150"));
    EXPECT_EQ(lastEvent(), "@Chimebox.addevent level 100") << "a number stays inside the item's range";
    // Inner double blanks and the trailing blank must survive, so the value may not be trimmed or
    // split on its way.
    EXPECT_TRUE(choose("Name", "Morning  news "));
    EXPECT_EQ(lastEvent(), "@Chimebox.addevent name Morning  news ");
    EXPECT_TRUE(choose("Name", ""));
    EXPECT_EQ(lastEvent(), "@Chimebox.addevent name ");
    // Blanks around path parts are ignored: " More >Write " resolves to More, then Write.
    EXPECT_TRUE(choose(" More >Write "));
    EXPECT_EQ(lastEvent(), "@Chimebox.addevent written");
    // The file holds the last accepted value of each setting: 100 after 42 and the limited 150,
    // and an empty name.
    EXPECT_EQ(sandbox.read("TestPlugin.rc"), "HostTest.level: 100\nHostTest.name: \n");
}

TEST_F(HostWithPlugin, ImpossibleChoicesFailAndSendNothing) {
    startHost();
    startPlugin(devhost::StartMode::Ex);
    EXPECT_FALSE(choose("Ping")) << "no menu shown yet";
    rightClick();
    // The cases cover an unknown name, a submenu chosen as if it were an entry, a missing or
    // non-numeric number, missing text, a value for an item that takes none, a path going below an
    // item, a label, an unknown nested name, a path that starts with the menu's own title, and an
    // empty path.
    const struct {
        const char* path;
        const char* value;
    } cases[] = {
        {"Pong", nullptr},       {"More", nullptr},         {"Level", nullptr},   {"Level", "ten"},
        {"Name", nullptr},       {"Ping", "1"},             {"Ping > x", nullptr}, {"More > just a label", nullptr},
        {"More > Nope", nullptr}, {"HostTest > Ping", nullptr}, {"", nullptr},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so that a message left by the previous one cannot satisfy the
        // check below.
        lastError.clear();
        EXPECT_FALSE(choose(c.path, c.value)) << c.path;
        EXPECT_FALSE(lastError.empty()) << c.path;
    }
    EXPECT_TRUE(devhost::notificationLines().empty());
}

TEST_F(HostWithPlugin, EachShownMenuReplacesTheLastWithCurrentValues) {
    startHost();
    startPlugin(devhost::StartMode::Ex);
    rightClick();
    // Changes the value between two showings, so the second tree can read 99 only if it was built
    // afresh. Choosing does not count as showing, hence the total of 2.
    ASSERT_TRUE(choose("Level", "99"));
    rightClick();
    EXPECT_EQ(devhost::menusShown(), 2);
    std::string tree = devhost::lastMenuTree();
    EXPECT_NE(tree.find("item [x] \"Ping\""), std::string::npos) << tree;
    EXPECT_NE(tree.find("= 99 (0..100)"), std::string::npos) << tree;
}

TEST_F(HostWithPlugin, NotificationLogKeepsOnlyChimeboxEventsExactlyAsSentOnePerLine) {
    // Old content that must be gone afterwards: the final comparison of the whole file fails if
    // the host appends to an existing log.
    sandbox.write("events.log", "left over from an earlier run\n");
    startHost();
    startPlugin(devhost::StartMode::Ex);
    // Covers escaped quotes, an event with no text, a tab as separator, and single bytes above 127
    // that must not be converted. A hex escape takes in any hex digits that follow it, so take
    // care when changing the letters after \xe9.
    const char* events[] = {"@Chimebox.addevent 1 \"News: A \\\"quoted\\\" title\"", "@Chimebox.addevent",
                            "@Chimebox.addevent\t2 \"caf\xe9: \xe9t\xe9\""};
    devhost::broadcast(events[0]);
    // This and the next broadcast must be dropped: one has another command name, the other differs
    // only in the case of its prefix.
    devhost::broadcast("@Chimebox.other 3");
    devhost::broadcast("@chimebox.addevent 4");
    devhost::broadcast(events[1]);
    devhost::broadcast("@HostTest.level 7"); // the plugin reports this one itself
    devhost::broadcast(events[2]);
    // The plugin's answer sits third because it is logged during the broadcast that caused it,
    // before the last event is sent.
    std::vector<std::string> expected = {events[0], events[1], "@Chimebox.addevent level 7", events[2]};
    EXPECT_EQ(devhost::notificationLines(), expected);
    std::string file;
    for (const std::string& line : expected)
        file += line + "\n";
    EXPECT_EQ(sandbox.read("events.log"), file);
}

TEST_F(HostWithPlugin, WorkerThreadBroadcastReachesTheLog) {
    startHost();
    startPlugin(devhost::StartMode::Ex);
    devhost::broadcast("@HostTest.worker");
    // The event comes from another thread, so it may not be there when broadcast returns. Messages
    // are pumped on this thread until the first line appears.
    EXPECT_TRUE(devhost::pumpMessagesUntil([] { return !devhost::notificationLines().empty(); }, 10000));
    EXPECT_EQ(lastEvent(), "@Chimebox.addevent from worker thread");
}

TEST_F(HostWithPlugin, StyleReloadReconfiguresThePlugin) {
    startHost();
    startPlugin(devhost::StartMode::Ex);
    // The reload must reach the plugin before it returns, as the log is checked straight away
    // without pumping messages.
    devhost::reloadStyle();
    EXPECT_EQ(lastEvent(), "@Chimebox.addevent reconfigure");
}

TEST_F(HostWithPlugin, EditorIsTheConfiguredOneAndIsStartedOnTheSettingsFile) {
    // Preset with other text so that the check below shows the function really wrote into the
    // caller's buffer.
    char editor[MAX_PATH] = "unchanged";
    devhost::RuntimeOptions options;
    startHost(options);
    GetBlackboxEditor(editor);
    EXPECT_STREQ(editor, "notepad.exe");
    devhost::stopRuntime();

    // attrib.exe is a Windows console tool that ends by itself, so the launch really happens
    // without leaving an editor open.
    options.editorPath = "attrib.exe";
    startHost(options);
    startPlugin(devhost::StartMode::Ex);
    // The plugin asks the host for the editor and has it run on its settings file. Its event
    // reports the editor name it received, and the host's launch record shows what was executed.
    devhost::broadcast("@HostTest.edit");
    EXPECT_EQ(lastEvent(), "@Chimebox.addevent edit attrib.exe 1");
    ASSERT_EQ(devhost::executeRecords().size(), 1u);
    const devhost::ExecuteRecord& run = devhost::executeRecords()[0];
    EXPECT_EQ(run.file, "attrib.exe");
    EXPECT_EQ(run.arguments, sandbox.file("TestPlugin.rc"));
    EXPECT_EQ(run.showCommand, SW_SHOWNORMAL);
    EXPECT_TRUE(run.started);
}

} // namespace
