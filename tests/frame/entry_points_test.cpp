// entry_points_test.cpp — start and stop as the host drives them: identity and paths, the
// registration with the host, docking by start function, and start failures.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "host/shell/message_routes.h"
#include "hosted_plugin.h"
#include "message_box_watcher.h"
#include "plugin_identity.h"
#include "host/shell/slit_window.h"
#include "host/shell/call_records.h"

namespace {
// The signatures assumed for exports that are looked up by name. The compiler cannot check them
// against the library, so a change to an entry point's parameters has to be repeated here.
typedef const char* (*PluginInfoFn)(int);
typedef int (*BeginWithSlitFn)(HINSTANCE, HWND);
typedef int (*EndPluginFn)(HINSTANCE);

bool contains(const std::vector<HWND>& windows, HWND window) {
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

// Window classes are registered per module handle, so the plugin's handle has to be passed; the
// test program's own handle would not find the class.
bool classRegistered(HMODULE module) {
    WNDCLASSA windowClass;
    return GetClassInfoA(module, SKIMLET_CLASS_NAME, &windowClass) != 0;
}

// Loads the plugin under a file name with a second dot. The settings file must then follow the
// file name, while the command prefix keeps the plugin's own name.
class BetaPlugin : public HostedPlugin {
protected:
    BetaPlugin() : HostedPlugin("Skimlet.beta.dll") {}
};

TEST_F(BetaPlugin, StartTakesIdentityAndPathsFromTheLoadedModule) {
    auto info = pluginExport<PluginInfoFn>(copy, "pluginInfo");
    ASSERT_EQ(start(), 0);

    // Ids 1 to 6 each select one text. The other ids tried, below and above that range, all fall
    // back to the full name and not to null.
    const struct {
        int id;
        const char* text;
    } identity[] = {
        {1, SKIMLET_NAME},       {2, SKIMLET_VERSION},    {3, SKIMLET_AUTHOR},     {4, SKIMLET_RELEASE_DATE},
        {5, SKIMLET_WEB_PAGE},   {6, SKIMLET_EMAIL},      {0, SKIMLET_FULL_NAME},  {-1, SKIMLET_FULL_NAME},
        {7, SKIMLET_FULL_NAME},  {10, SKIMLET_FULL_NAME}, {11, SKIMLET_FULL_NAME},
    };
    for (const auto& entry : identity)
        EXPECT_STREQ(info(entry.id), entry.text) << entry.id;
    EXPECT_STREQ(probe().commandPrefix(), "@Skimlet.");

    // Compared without regard to case, as Windows paths are case-insensitive and the loader may
    // report other letter case than the test used. The expected settings path also shows that
    // directory() ends with its separator.
    EXPECT_STRCASEEQ(frame().pluginDirectory, copy.directory().c_str());
    EXPECT_STRCASEEQ(frame().settingsPath, (copy.directory() + "Skimlet.beta.rc").c_str());
    EXPECT_EQ(frame().instance, copy.module());
    EXPECT_EQ(probe().hostState()->hostWindow, devhost::mainWindow());

    ASSERT_NE(stop(), 0);
    EXPECT_STREQ(info(11), SKIMLET_FULL_NAME); // the identity stays filled after a stop
}

// Follows one whole run: what the start must have set up with Windows, the host and the content,
// and then that the stop takes the window, the class, the surface and the font away again.
TEST_F(HostedPlugin, StartRegistersTheWindowAndCallsTheContentInOrder) {
    ASSERT_EQ(start(), 0);
    ASSERT_NE(window(), nullptr);
    EXPECT_TRUE(IsWindowVisible(window()));
    EXPECT_TRUE(contains(devhost::windowsRegisteredFor(HOST_MSG_BROADCAST), window()));
    EXPECT_TRUE(contains(devhost::windowsRegisteredFor(HOST_MSG_RECONFIGURE), window()));
    EXPECT_TRUE(devhost::isSticky(window()));
    // By now the start has returned, so a message list kept on its stack would no longer be valid.
    devhost::checkRegisteredLists();
    EXPECT_EQ(devhost::contractFaults(), std::vector<std::string>()) << "the message list outlives the registration";
    // The hook sees the creation messages, before contentInit runs.
    EXPECT_GT(record().messagesBeforeInit, 0);
    EXPECT_EQ(log(), "init\nreadSettings\n");

    char className[32] = "";
    GetClassNameA(window(), className, sizeof className);
    EXPECT_STREQ(className, SKIMLET_CLASS_NAME);
    WNDCLASSA windowClass;
    ASSERT_TRUE(GetClassInfoA(copy.module(), SKIMLET_CLASS_NAME, &windowClass));
    // Without CS_DBLCLKS Windows sends no double-click messages. With a null background brush the
    // default erase paints nothing, which leaves the background to the window's own painting.
    EXPECT_EQ(windowClass.style, static_cast<UINT>(CS_DBLCLKS));
    EXPECT_EQ(windowClass.hbrBackground, nullptr);
    // WS_CAPTION is in the mask but not in the expected value, so the check also demands that
    // there is no caption. Style bits outside the mask are ignored.
    EXPECT_EQ(GetWindowLongA(window(), GWL_STYLE) & (WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION),
              WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);

    // The handle is saved for the IsWindow check after the stop, and the log is cleared so that it
    // holds only what the stop itself calls.
    HWND stopped = window();
    probe().clearLog();
    EXPECT_EQ(stop(), 1);
    EXPECT_EQ(log(), "shutdown\n");
    EXPECT_FALSE(IsWindow(stopped));
    EXPECT_FALSE(classRegistered(copy.module()));
    EXPECT_EQ(frame().surface.get(), nullptr);
    EXPECT_EQ(probe().hostState()->font.get(), nullptr);
}

// The content stops its work first, while everything it may still touch exists; the slit is
// left before the window goes.
TEST_F(HostedPlugin, StopCallsTheContentFirstWhileWindowFontAndSurfaceExist) {
    // The three rows differ in what exists at the stop: the brush only with the colour key, a slit
    // parent only when docked. Window, font and surface must be alive in all of them.
    const struct {
        const char* name;
        devhost::StartMode mode;
        const char* settings;
        bool docked;
        bool brush;
    } cases[] = {
        {"free-standing", devhost::StartMode::Ex, "", false, false},
        {"colour key", devhost::StartMode::Ex, "Skimlet.sctEnabled: true\n", false, true},
        {"docked", devhost::StartMode::Slit, "", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        copy.writeSettings(c.settings);
        ASSERT_EQ(start(c.mode), 0);
        ASSERT_NE(frame().surface.get(), nullptr);
        HWND stopped = window();
        // Reset for each row, or the sight recorded by the previous row's stop would satisfy the
        // check of sight.seen.
        record().shutdown = {};
        // A docked start has already sent its add message, so the growth is what counts: one more
        // message for the docked row, none for the others.
        size_t slitMessages = devhost::slitRecords().size();
        ASSERT_EQ(stop(), 1);

        const ShutdownSight& sight = record().shutdown;
        ASSERT_TRUE(sight.seen);
        EXPECT_TRUE(sight.windowAlive);
        EXPECT_TRUE(sight.fontAlive);
        EXPECT_TRUE(sight.surfaceAlive);
        EXPECT_EQ(sight.brushAlive, c.brush);
        // Both the frame's slit handle and the window's real parent are checked, since either
        // could be cleared too early without the other.
        EXPECT_EQ(sight.slit, c.docked ? devhost::slitWindow() : nullptr);
        EXPECT_EQ(sight.parent, c.docked ? devhost::slitWindow() : nullptr) << "no slit removal before the content";
        const auto& records = devhost::slitRecords();
        ASSERT_EQ(records.size(), slitMessages + (c.docked ? 1 : 0));
        if (c.docked) {
            EXPECT_EQ(records.back().message, static_cast<UINT>(SLIT_MSG_REMOVE));
            EXPECT_EQ(records.back().window, stopped);
            EXPECT_TRUE(records.back().windowAlive) << "the window is destroyed after it left the slit";
        }
    }
}

// Each row breaks a later stage of the start: registering the class, creating the window, and the
// content's own init. The log column shows how far it got. Only the last row reaches init; there
// the refusal brings no box and no shutdown call follows it.
TEST_F(HostedPlugin, StartFailuresShowTheErrorBoxAndLeaveNothingBehind) {
    const struct {
        const char* name;
        std::function<void(HostedPlugin&)> arrange;
        std::function<void(HostedPlugin&)> undo;
        const char* boxText; // null: no box
        const char* log;
    } cases[] = {
        {"class taken",
         [](HostedPlugin& t) {
             // Registering the same name for the plugin's module first makes the frame's own
             // registration fail, as Windows refuses a duplicate class.
             WNDCLASSA taken{};
             taken.lpfnWndProc = DefWindowProcA;
             taken.hInstance = t.copy.module();
             taken.lpszClassName = SKIMLET_CLASS_NAME;
             ASSERT_TRUE(RegisterClassA(&taken));
         },
         [](HostedPlugin& t) { UnregisterClassA(SKIMLET_CLASS_NAME, t.copy.module()); }, "Error registering window class",
         ""},
        {"window refused", [](HostedPlugin& t) { t.record().failCreation = true; },
         [](HostedPlugin& t) { t.record().failCreation = false; }, "Error creating plugin window", ""},
        {"content refused", [](HostedPlugin& t) { t.record().initAnswer = false; },
         [](HostedPlugin& t) { t.record().initAnswer = true; }, nullptr, "init\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange(*this);
        probe().clearLog();
        int boxesBefore = record().messageBoxes;
        // The watcher has to be in place before the start, because a message box blocks its caller
        // until it is closed.
        MessageBoxWatcher watcher;
        // Started docked, so that a docking left behind would show in the next start.
        EXPECT_EQ(start(devhost::StartMode::Slit), 1);
        SeenMessageBox box = watcher.result();
        if (c.boxText) {
            ASSERT_TRUE(box.seen);
            EXPECT_EQ(box.caption, "Error");
            EXPECT_EQ(box.text, c.boxText);
            EXPECT_EQ(box.owner, devhost::mainWindow());
            EXPECT_EQ(box.icon, LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_ERROR)));
            EXPECT_TRUE(box.onlyOk);
            EXPECT_EQ(record().lastMessageBox.flags, static_cast<UINT>(MB_OK | MB_TOPMOST | MB_ICONERROR));
        } else {
            EXPECT_FALSE(box.seen);
            // The plugin's own counter backs up the watcher, so a box that came and went without
            // being seen would still be noticed.
            EXPECT_EQ(record().messageBoxes, boxesBefore);
        }
        EXPECT_EQ(log(), c.log);
        EXPECT_EQ(window(), nullptr);
        EXPECT_EQ(probe().slitWindow(), nullptr);
        EXPECT_TRUE(devhost::slitRecords().empty());
        // Runs before the class check because in the first row the registered class belongs to the
        // test; left in place, it would be taken for one the plugin forgot.
        c.undo(*this);
        EXPECT_FALSE(classRegistered(copy.module()));
        EXPECT_FALSE(threadHasPluginWindow());

        // A normal start has to work after every failure. It is stopped again at once, since a
        // plugin still running would make the next row's start fail for the wrong reason.
        ASSERT_EQ(start(devhost::StartMode::Plain), 0);
        EXPECT_EQ(probe().slitWindow(), nullptr);
        EXPECT_TRUE(devhost::slitRecords().empty());
        ASSERT_EQ(stop(), 1);
    }
}

// The refused start passes a slit while the running one has none. A start that stored its
// arguments before noticing the existing window would therefore show up as a slitWindow() that is
// no longer null.
TEST_F(HostedPlugin, SecondStartWhileRunningIsRefusedAndChangesNothing) {
    ASSERT_EQ(start(devhost::StartMode::Plain), 0);
    HWND running = window();
    auto beginSlit = pluginExport<BeginWithSlitFn>(copy, "beginSlitPlugin");
    MessageBoxWatcher watcher;
    EXPECT_EQ(beginSlit(copy.module(), devhost::slitWindow()), 1);
    EXPECT_TRUE(watcher.result().seen);
    EXPECT_EQ(window(), running);
    EXPECT_EQ(probe().slitWindow(), nullptr);
    EXPECT_TRUE(devhost::slitRecords().empty());
    // One init entry only: the second start was turned away before it reached the content.
    EXPECT_EQ(log(), "init\nreadSettings\n");
}

// Here inSlit is the value written to the file and docked the expected outcome. They differ on
// purpose in two cases: a Slit start docks although the file says false, and a Plain start stays
// free although it says true. Only an Ex start follows the file.
struct DockingCase {
    const char* name;
    devhost::StartMode mode;
    bool inSlit;
    bool docked;
};

// Each DockingCase runs as a test of its own with a new fixture, so the slit record counts below
// need no baseline from an earlier case.
class Docking : public HostedPlugin, public ::testing::WithParamInterface<DockingCase> {};

// Transparency is switched on in the file, so the docked rules show in every case.
TEST_P(Docking, StartFunctionAndInSlitDecideDocking) {
    const DockingCase& c = GetParam();
    copy.writeSettings(std::string("Skimlet.inSlit: ") + (c.inSlit ? "true" : "false") +
                       "\nSkimlet.alphaEnabled: true\nSkimlet.sctEnabled: true\nSkimlet.x: 40\nSkimlet.y: 30\n");
    ASSERT_EQ(start(c.mode), 0);
    HWND target = window();
    // The field mirrors the file even where the start function overrules it, so in two of the
    // cases it disagrees with the docking state checked next.
    EXPECT_EQ(frame().inSlit, c.inSlit);
    EXPECT_EQ(probe().slitWindow(), c.docked ? devhost::slitWindow() : nullptr);
    EXPECT_EQ(devhost::isDocked(target), c.docked);
    if (c.docked) {
        ASSERT_EQ(devhost::slitRecords().size(), 1u);
        EXPECT_EQ(devhost::slitRecords()[0].message, static_cast<UINT>(SLIT_MSG_ADD));
        EXPECT_EQ(devhost::slitRecords()[0].window, target);
        EXPECT_FALSE(frame().alphaEnabled);
        EXPECT_FALSE(frame().sctEnabled);
        EXPECT_EQ(exStyle(), WS_EX_TOOLWINDOW);
        EXPECT_EQ(layered().calls, 0);
    } else {
        EXPECT_TRUE(devhost::slitRecords().empty());
        EXPECT_TRUE(frame().alphaEnabled);
        EXPECT_TRUE(frame().sctEnabled);
        EXPECT_EQ(exStyle(), WS_EX_TOOLWINDOW | WS_EX_LAYERED);
        EXPECT_GT(layered().calls, 0);
    }

    // A move: recorded only while free-standing. A resize: recorded in both cases.
    SetWindowPos(target, nullptr, 70, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // SWP_NOSIZE on the first call and SWP_NOMOVE on this one keep the two changes apart, so an
    // ignored position cannot hide whether the new size was taken.
    SetWindowPos(target, nullptr, 0, 0, 150, 90, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    settle();
    // When docked, the 40 and 30 from the file survive although the window was moved to 70, 60.
    EXPECT_EQ(frame().x, c.docked ? 40 : 70);
    EXPECT_EQ(frame().y, c.docked ? 30 : 60);
    EXPECT_EQ(frame().width, 150);
    EXPECT_EQ(frame().height, 90);

    // Windows sends this message when the user's drag or resize loop ends, not for SetWindowPos,
    // so the test sends it itself. A docked window must answer it with an update to the slit.
    SendMessageA(target, WM_EXITSIZEMOVE, 0, 0);
    // Taken before the stop. For a docked window it must be 2, the add and the update, which shows
    // that the two SetWindowPos calls sent the slit nothing.
    size_t before = devhost::slitRecords().size();
    ASSERT_NE(stop(), 0);
    const auto& records = devhost::slitRecords();
    if (c.docked) {
        // The complete exchange with the slit is add, update, remove, in that order and with the
        // same window throughout.
        ASSERT_EQ(records.size(), 3u);
        EXPECT_EQ(records[1].message, static_cast<UINT>(SLIT_MSG_UPDATE));
        EXPECT_EQ(records[1].window, target);
        EXPECT_EQ(records[2].message, static_cast<UINT>(SLIT_MSG_REMOVE));
        EXPECT_EQ(records[2].window, target);
        EXPECT_TRUE(records[2].windowAlive);
        EXPECT_EQ(before, 2u);
    } else {
        EXPECT_TRUE(records.empty());
    }
    EXPECT_EQ(probe().slitWindow(), nullptr);
}

// The last argument turns each case's name into part of the test's name. gtest accepts only
// letters, digits and underscores there, and the names must be unique.
INSTANTIATE_TEST_SUITE_P(StartModes, Docking,
                         ::testing::Values(DockingCase{"ExInSlit", devhost::StartMode::Ex, true, true},
                                           DockingCase{"ExFree", devhost::StartMode::Ex, false, false},
                                           DockingCase{"SlitIgnoresInSlitOff", devhost::StartMode::Slit, false, true},
                                           DockingCase{"PlainIgnoresInSlitOn", devhost::StartMode::Plain, true, false}),
                         [](const ::testing::TestParamInfo<DockingCase>& p) { return std::string(p.param.name); });

// Neither the slit entry point nor inSlit set to true can dock the window when the host passes no
// slit. Both functions that take a slit handle are tried.
TEST_F(HostedPlugin, NullSlitGivesAFreeStandingStart) {
    copy.writeSettings("Skimlet.inSlit: true\n");
    auto end = pluginExport<EndPluginFn>(copy, "endPlugin");
    for (const char* name : {"beginPluginEx", "beginSlitPlugin"}) {
        SCOPED_TRACE(name);
        auto begin = pluginExport<BeginWithSlitFn>(copy, name);
        ASSERT_EQ(begin(copy.module(), nullptr), 0);
        settle();
        EXPECT_EQ(probe().slitWindow(), nullptr);
        SetWindowPos(window(), nullptr, 70, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // A position is recorded only while the window is free-standing, so 70 confirms the state
        // from the outside. No settle is needed first, as SetWindowPos delivers its messages
        // before it returns.
        EXPECT_EQ(frame().x, 70);
        EXPECT_EQ(end(copy.module()), 1);
        // Checked after the end call, so that a removal sent for a window that was never added
        // would be noticed too.
        EXPECT_TRUE(devhost::slitRecords().empty());
    }
}
}
