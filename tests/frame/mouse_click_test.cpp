// mouse_click_test.cpp — left clicks on the plugin window: a plain click focuses and redraws,
// with Ctrl or Alt held it posts the move or the resize system command. The keys are pressed
// for real (SendInput), so these tests run alone.
#include "hosted_plugin.h"

namespace {
void pressKey(WORD key, bool down) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof input);
}

bool keyIsDown(WORD key) {
    return (GetAsyncKeyState(key) & 0x8000) != 0;
}

class MouseClick : public HostedPlugin {
protected:
    void TearDown() override {
        for (WORD key : {VK_CONTROL, VK_MENU})
            if (keyIsDown(key))
                pressKey(key, false);
        HostedPlugin::TearDown();
    }

    void click() {
        SendMessageA(window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        SendMessageA(window(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        settle();
    }

    bool sawSysCommand(WPARAM command) const {
        for (int i = 0; i < record().sysCommandCount; ++i)
            if (record().sysCommands[i] == command && record().sysCommandParams[i] == 0)
                return true;
        return false;
    }
};

TEST_F(MouseClick, PlainClickFocusesTheWindowAndRedrawsItOnce) {
    ASSERT_EQ(start(), 0);
    ASSERT_FALSE(keyIsDown(VK_CONTROL));
    ASSERT_FALSE(keyIsDown(VK_MENU));
    SetFocus(nullptr);
    int paints = record().paints;
    click();
    EXPECT_EQ(GetFocus(), window());
    EXPECT_EQ(record().paints, paints + 1);
    EXPECT_EQ(record().sysCommandCount, 0);
}

TEST_F(MouseClick, ModifierClicksPostTheMoveAndResizeCommands) {
    const struct {
        const char* name;
        WORD key;
        WPARAM command;
        WPARAM other;
    } cases[] = {{"Ctrl", VK_CONTROL, 0xF012, 0xF008}, {"Alt", VK_MENU, 0xF008, 0xF012}};
    ASSERT_EQ(start(), 0);
    record().swallowSysCommands = true; // the drag loops would wait for a real mouse
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        record().sysCommandCount = 0;
        int paints = record().paints;
        pressKey(c.key, true);
        ASSERT_TRUE(devhost::pumpMessagesUntil([&] { return keyIsDown(c.key); }, 10000));
        click();
        pressKey(c.key, false);
        ASSERT_TRUE(devhost::pumpMessagesUntil([&] { return !keyIsDown(c.key); }, 10000));
        settle();
        EXPECT_TRUE(sawSysCommand(c.command));
        EXPECT_FALSE(sawSysCommand(c.other));
        EXPECT_EQ(GetFocus(), window());
        EXPECT_EQ(record().paints, paints); // a drag or resize redraws by its own size changes
    }
}
}
