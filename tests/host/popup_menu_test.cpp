// Menus for a person: ShowMenu opens a real popup; the chosen entry's command is broadcast after
// it closes, and a number item first asks for its value in a box filled with the current one.
// A timer plays the person, pressing keys in the popup and filling in the box.
#include "host/host_runtime.h"
#include "host/shell/host_menu.h"
#include "host/shell/notification_standin.h"
#include "kit/owners.h"
#include "plugin_sandbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<WPARAM> keysToPress;      // pressed one per tick while a popup menu is open
std::string valueToEnter;             // typed into the value box once it shows
std::string valueFound;               // what the box held when it showed
std::string captionFound;             // the box's title
bool popupSeen = false;

struct Search {
    const char* className;
    HWND found;
};

BOOL CALLBACK findVisible(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<Search*>(context);
    char className[16];
    if (GetClassNameA(window, className, sizeof className) && std::string(className) == search->className &&
        IsWindowVisible(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// Only this thread's windows: other test programs may have popups open at the same time.
HWND visibleWindowOfClass(const char* className) {
    Search search = {className, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), findVisible, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void CALLBACK personTick(HWND, UINT, UINT_PTR, DWORD) {
    HWND box = visibleWindowOfClass("#32770"); // the dialog class
    if (box) {
        HWND edit = GetWindow(box, GW_CHILD);
        char text[64] = "";
        GetWindowTextA(edit, text, sizeof text);
        valueFound = text;
        GetWindowTextA(box, text, sizeof text);
        captionFound = text;
        SetWindowTextA(edit, valueToEnter.c_str());
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        return;
    }
    HWND popup = visibleWindowOfClass("#32768"); // the class of popup menus
    if (popup && !keysToPress.empty()) {
        popupSeen = true;
        PostMessageA(popup, WM_KEYDOWN, keysToPress.front(), 0);
        keysToPress.erase(keysToPress.begin());
    }
}

class PopupMenu : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sandbox.ok());
        std::string path = sandbox.addPlugin("TestPlugin.dll");
        sandbox.write("TestPlugin.rc", "HostTest.level: 64\n");
        devhost::RuntimeOptions options; // menus shown, not recorded
        ASSERT_TRUE(devhost::startRuntime(options));
        ASSERT_TRUE(devhost::loadPlugin(plugin, path));
        ASSERT_EQ(devhost::startPlugin(plugin, devhost::StartMode::Ex), 0);
        popupSeen = false;
        valueFound.clear();
        captionFound.clear();
        ASSERT_TRUE(timer.start(nullptr, 0, 100, personTick));
    }
    void TearDown() override {
        timer.stop(); // before the plugin it presses keys in goes
        devhost::unloadPlugin(plugin);
        devhost::stopRuntime();
    }
    // Opens the popup and presses keys until they are all used; returns once the popup has
    // closed and what it posted has been delivered. Another program's window taking the
    // activation closes a popup early; the person then tries again.
    void rightClickPressing(const std::vector<WPARAM>& keys) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            keysToPress = keys;
            HWND window = devhost::pluginWindow();
            SendMessageA(window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
            SendMessageA(window, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
            devhost::pumpMessages();
            if (keysToPress.empty())
                return;
        }
    }

    PluginSandbox sandbox;
    devhost::Plugin plugin;
    Timer timer;
};

TEST_F(PopupMenu, ChosenItemBroadcastsItsCommand) {
    rightClickPressing({VK_DOWN, VK_DOWN, VK_RETURN}); // past the menu's title to "Ping"
    EXPECT_TRUE(popupSeen);
    EXPECT_EQ(devhost::notificationLines(), std::vector<std::string>{"@Chimebox.addevent ping"});
    EXPECT_EQ(devhost::menusShown(), 1);
}

TEST_F(PopupMenu, NumberItemAsksForTheValueStartingFromTheCurrentOne) {
    valueToEnter = "250";
    rightClickPressing({VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}); // "Level: 64"
    EXPECT_EQ(valueFound, "64");
    EXPECT_EQ(captionFound, "Level"); // the item's title, ended where the template's font name begins
    EXPECT_EQ(devhost::notificationLines(), std::vector<std::string>{"@Chimebox.addevent level 100"});
}

TEST_F(PopupMenu, EscapeClosesThePopupWithoutACommand) {
    rightClickPressing({VK_ESCAPE});
    EXPECT_TRUE(popupSeen);
    EXPECT_TRUE(devhost::notificationLines().empty());
}

} // namespace
