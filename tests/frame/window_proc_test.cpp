// window_proc_test.cpp — the window procedure as the host and the user reach it: broadcast
// dispatch, the core commands, position tracking, WM_CLOSE and the main menu.
#include "hosted_plugin.h"
#include "message_box_watcher.h"
#include "plugin_identity.h"
#include "host/shell/slit_window.h"
#include "host/shell/notification_standin.h"
#include "host/shell/host_menu.h"
#include "host/shell/call_records.h"

namespace {
// One row of the dispatch table: the broadcast, the pluginToggle setting it is meant for, the
// window's visibility set before sending and expected after, and the exact hook log the text must
// leave. An empty contentLog means that no hook was called.
struct DispatchCase {
    const char* text;
    bool pluginToggle;
    bool visibleBefore;
    bool visibleAfter;
    const char* contentLog;
};

TEST_F(HostedPlugin, BroadcastDispatchRunsItsTestsInOrderOnWhatIsLeft) {
    // Commands are matched as prefixes and eaten from the front, and what remains is tested
    // further. "@Skimlet.showing" shows the window and leaves "ing", which carries no plugin
    // prefix and reaches nobody; "@Skimlet.timerupdate" matches no frame command and goes to the
    // content whole. Matching is case-sensitive, so SHOW is a word for the content.
    const DispatchCase cases[] = {
        {"@Skimlet.hide", false, true, false, ""},
        {"@Skimlet.show", false, false, true, ""},
        {"@Skimlet.show@Skimlet.update", false, false, true, "command update\n"},
        // hide is tested after show, so the show behind it reaches the content as a word
        {"@Skimlet.hide@Skimlet.show", false, true, false, "command show\n"},
        {"@Skimlet.showing", false, false, true, ""},
        {"@Skimlet.SHOW", false, false, false, "command SHOW\n"},
        {"@Skimlet.toggle", false, true, false, ""},
        {"@Skimlet.toggle", false, false, true, ""},
        {"@Skimlet.timerupdate", false, true, true, "command timerupdate\n"},
        {"@Skimlet.", false, true, true, "command \n"},
        {"@BBHidePlugins", false, true, true, ""},
        {"@BBHidePlugins", true, true, false, ""},
        {"@BBShowPlugins", false, false, false, ""},
        {"@BBShowPlugins", true, false, true, ""},
        // consumed even while pluginToggle is off
        {"@BBHidePlugins@Skimlet.update", false, true, true, "command update\n"},
        {"@BBShowPlugins@Skimlet.hide", false, true, false, ""},
        {"@Chimebox.addevent 1 \"News: Hello\"", false, true, true, ""},
        {"@Chimebox.show", false, false, false, ""},
        {"@S", false, true, true, ""},
        {"", false, true, true, ""},
        {"@Skimlet.settings.read", false, true, true, "readSettings\n"},
        {"@Skimlet.settings.write", false, true, true, "writeSettings\n"},
        {"@Skimlet.settings.writeX", false, true, true, "writeSettings\n"},
    };
    // The setting is written before the start, so that each pass runs with a plugin that has read
    // it. Rows meant for the other setting are skipped.
    for (bool toggle : {false, true}) {
        copy.writeSettings(toggle ? "Skimlet.pluginToggle: true\n" : "");
        ASSERT_EQ(start(), 0);
        for (const DispatchCase& c : cases) {
            if (c.pluginToggle != toggle)
                continue;
            SCOPED_TRACE(c.text);
            // Each row sets its own starting visibility, so none leans on the one before it.
            ShowWindow(window(), c.visibleBefore ? SW_SHOWNA : SW_HIDE);
            // Cleared after the visibility change and before the send, so that the log compared
            // below belongs to this text alone.
            probe().clearLog();
            send(c.text);
            EXPECT_EQ(IsWindowVisible(window()) != 0, c.visibleAfter);
            EXPECT_EQ(log(), c.contentLog);
        }
        ASSERT_EQ(stop(), 1);
    }
}

// A thread procedure takes a single pointer, so the probe and the text travel together. The worker
// reads them through that pointer, so the struct has to outlive the thread.
struct Sender {
    const TestPluginProbe* probe;
    const char* text;
};

DWORD WINAPI sendFromWorker(void* param) {
    auto* sender = static_cast<Sender*>(param);
    sender->probe->sendBroadcast(sender->text);
    return 0;
}

// As the update worker announces items: the host's thread must deliver while the sender waits.
TEST_F(HostedPlugin, SendBroadcastDeliversTheTextUnchangedToEveryRegisteredWindow) {
    ASSERT_EQ(start(), 0);
    probe().clearLog();
    // No messages are pumped between this call and the check, so on the window's own thread the
    // delivery must be finished when the call returns.
    probe().sendBroadcast("@Skimlet.update");
    EXPECT_EQ(log(), "command update\n"); // the plugin's own window is among the receivers

    // The escapes put backslashes and quotation marks into the text itself, which must arrive byte
    // for byte.
    Sender sender = {&probe(), "@Chimebox.addevent 1234 \"News: Hello \\\"there\\\"\""};
    Handle worker(CreateThread(nullptr, 0, sendFromWorker, &sender, 0, nullptr));
    ASSERT_NE(worker.get(), nullptr);
    // The zero timeout turns the wait into a poll, so that messages keep being handled between
    // checks. Blocking on the worker here would stall both threads, since its send to a window of
    // this thread needs this thread to answer.
    bool delivered =
        devhost::pumpMessagesUntil([&] { return WaitForSingleObject(worker.get(), 0) == WAIT_OBJECT_0; }, 30000);
    ASSERT_TRUE(delivered);
    ASSERT_EQ(devhost::notificationLines().size(), 1u);
    EXPECT_EQ(devhost::notificationLines()[0], sender.text);
    EXPECT_EQ(log(), "command update\n"); // addressed to another plugin: not the content's
}

TEST_F(HostedPlugin, SettingsEditStartsTheHostEditorOnTheSettingsFile) {
    ASSERT_EQ(start(), 0);
    probe().clearLog();
    send("@Skimlet.settings.edit");
    ASSERT_EQ(devhost::executeRecords().size(), 1u);
    const devhost::ExecuteRecord& run = devhost::executeRecords()[0];
    EXPECT_EQ(run.file, "Z:\\nonexistent\\skimlet-editor.exe");
    EXPECT_EQ(run.arguments, frame().settingsPath);
    EXPECT_EQ(run.verb, "");
    EXPECT_EQ(run.directory, "");
    EXPECT_EQ(run.showCommand, SW_SHOWNORMAL);
    EXPECT_EQ(log(), "");
}

TEST_F(HostedPlugin, AboutShowsTheBoxOwnedByTheWindowAndCallsNoContent) {
    const std::string expected = SKIMLET_FULL_NAME "\t\n" SKIMLET_RELEASE_DATE "\n(core version: 1)\n\ncreated by "
                                 SKIMLET_AUTHOR "\n" SKIMLET_WEB_PAGE;
    ASSERT_EQ(start(), 0);
    char text[1000];
    ASSERT_TRUE(probe().composeAboutText(text, sizeof text));
    EXPECT_EQ(text, expected);
    char small[20];
    EXPECT_FALSE(probe().composeAboutText(small, sizeof small));
    // The buffer of 20 bytes keeps the first 19 characters and a terminating zero; the answer is
    // false although the beginning of the text was written.
    EXPECT_EQ(std::string(small), expected.substr(0, sizeof small - 1));

    probe().clearLog();
    // The watcher has to exist before the command is sent, because MessageBoxA does not return
    // until the box is closed.
    MessageBoxWatcher watcher;
    send("@Skimlet.about");
    SeenMessageBox box = watcher.result();
    ASSERT_TRUE(box.seen);
    EXPECT_EQ(box.caption, "About");
    EXPECT_EQ(box.owner, window());
    // With a null instance LoadIconA gives the shared system icon, so comparing handles is enough.
    EXPECT_EQ(box.icon, LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_INFORMATION)));
    EXPECT_TRUE(box.onlyOk);
    EXPECT_EQ(record().lastMessageBox.text, expected);
    EXPECT_EQ(record().lastMessageBox.flags, static_cast<UINT>(MB_OK | MB_TOPMOST | MB_ICONINFORMATION));
    EXPECT_EQ(log(), "");
}

TEST_F(HostedPlugin, CloseLeavesTheWindowAlone) {
    ASSERT_EQ(start(), 0);
    // The default handling of WM_CLOSE destroys the window, so it survives only if the procedure
    // keeps the message to itself.
    SendMessageA(window(), WM_CLOSE, 0, 0);
    settle();
    EXPECT_TRUE(IsWindow(window()));
    EXPECT_TRUE(IsWindowVisible(window()));
}

TEST_F(HostedPlugin, MovesAreTrackedWithoutRedrawAndResizesRedraw) {
    ASSERT_EQ(start(), 0);
    int paints = record().paints;
    ASSERT_GT(paints, 0);
    // SWP_NOSIZE makes the two zeros for the size meaningless, so only the position changes.
    SetWindowPos(window(), nullptr, 222, 111, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    settle();
    EXPECT_EQ(frame().x, 222);
    EXPECT_EQ(frame().y, 111);
    EXPECT_NE(frame().surface.get(), nullptr); // the cached picture survives a move
    EXPECT_EQ(record().paints, paints);

    // Here the zeros are the ignored position, which is why x must still be 222 afterwards. The
    // new size needs a new surface, hence exactly one more paint and a bitmap of 140 by 60.
    SetWindowPos(window(), nullptr, 0, 0, 140, 60, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    settle();
    EXPECT_EQ(frame().width, 140);
    EXPECT_EQ(frame().height, 60);
    EXPECT_EQ(frame().x, 222);
    EXPECT_EQ(record().paints, paints + 1);
    EXPECT_EQ(record().surfaceShape.dsBm.bmWidth, 140);
    EXPECT_EQ(record().surfaceShape.dsBm.bmHeight, 60);

    SendMessageA(window(), WM_EXITSIZEMOVE, 0, 0); // free-standing: nothing for the slit
    EXPECT_TRUE(devhost::slitRecords().empty());
}

TEST_F(HostedPlugin, ReconfigurationReadsTheSettingsAndPlacesTheWindow) {
    ASSERT_EQ(start(), 0);
    copy.writeSettings("Skimlet.x: 12\nSkimlet.y: 34\nSkimlet.width: 56\nSkimlet.height: 78\n");
    probe().clearLog();
    devhost::reloadStyle();
    settle();
    RECT rect;
    GetWindowRect(window(), &rect);
    EXPECT_EQ(rect.left, 12);
    EXPECT_EQ(rect.top, 34);
    // The window rectangle holds edges, not sizes: 12 + 56 puts the right edge at 68 and 34 + 78
    // the bottom at 112.
    EXPECT_EQ(rect.right, 12 + 56);
    EXPECT_EQ(rect.bottom, 34 + 78);
    EXPECT_EQ(log(), "readSettings\n");
}

TEST_F(HostedPlugin, RightClickShowsTheContentEntriesThenSettingsAndAbout) {
    ASSERT_EQ(start(), 0);
    const std::string settingsAndAbout = "  submenu \"Settings\" [Skimlet_IDSettings]\n"
                                         "    item [ ] \"read settings\" -> \"@Skimlet.settings.read\"\n"
                                         "    item [ ] \"write settings\" -> \"@Skimlet.settings.write\"\n"
                                         "    item [ ] \"edit settings\" -> \"@Skimlet.settings.edit\"\n"
                                         "  item [ ] \"About\" -> \"@Skimlet.about\"\n";
    const std::string head = "menu \"Skimlet\" [Skimlet_IDMain]\n"
                             "  item [ ] \"Content item\" -> \"@Skimlet.contentitem\"\n";
    for (bool separator : {true, false}) {
        SCOPED_TRACE(separator);
        // The content's answer decides only whether a separator stands between its entries and the
        // frame's; the rest of the tree must be the same both times.
        record().menuAnswer = separator;
        probe().clearLog();
        int shown = devhost::menusShown();
        SendMessageA(window(), WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
        EXPECT_EQ(devhost::menusShown(), shown + 1);
        EXPECT_EQ(devhost::lastMenuTree(), head + (separator ? "  separator\n" : "") + settingsAndAbout);
        EXPECT_EQ(log(), "menu\n");
        EXPECT_EQ(devhost::contractFaults(), std::vector<std::string>()) << "MakeNamedMenu takes 1 last";
    }

    probe().clearLog();
    std::string error;
    ASSERT_TRUE(devhost::chooseMenuPath(devhost::splitMenuPath("Settings > write settings"), nullptr, error)) << error;
    settle();
    EXPECT_EQ(log(), "writeSettings\n");
    EXPECT_EQ(copy.readSettings(), "Skimlet.x: 100\nSkimlet.y: 100\nSkimlet.width: 100\nSkimlet.height: 100\n");
}
}
