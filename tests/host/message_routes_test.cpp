// Message routing through the host window: registration, broadcast order with the sender
// included, delivery from another thread, reconfiguration only to windows that asked for it.
#include "frame/host_interface.h"
#include "host/host_runtime.h"
#include "host/shell/contract_record.h"
#include "host/shell/host_exports.h"
#include "host/shell/notification_standin.h"
#include "kit/owners.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

namespace {

// Runs the real host runtime in the test process and checks which windows its messages reach and
// in what order. Each test registers numbered recorder windows through addWindow, triggers a
// broadcast or a style reload, and compares the shared received list with the exact sequence
// expected. Delivery is synchronous, so the list is complete when the triggering call returns; the
// worker thread test has to pump messages until its sender is done. The fixture clears the list
// and starts and stops the host around each test.
std::vector<std::string> received; // "window number:what", in arrival order

LRESULT CALLBACK recorderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The number is stored only after creation, so messages that arrive during CreateWindowExA see
    // 0.
    std::string name = std::to_string(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (message == HOST_MSG_BROADCAST) {
        const char* text = reinterpret_cast<const char*>(lParam);
        // Recorded before the answer below goes out; otherwise "2:@ping" would come after the
        // pongs it causes.
        received.push_back(name + ":" + text);
        // Window 2 answers "@ping" with a broadcast of its own, as a plugin's command handler may.
        if (name == "2" && std::string(text) == "@ping")
            SendMessageA(GetBBWnd(), HOST_MSG_BROADCAST, 0, reinterpret_cast<LPARAM>("@pong from 2"));
        return 0;
    }
    if (message == HOST_MSG_RECONFIGURE) {
        received.push_back(name + ":reconfigure");
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class Routes : public ::testing::Test {
protected:
    void SetUp() override {
        received.clear();
        ASSERT_TRUE(devhost::startRuntime(devhost::RuntimeOptions()));
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = recorderProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "RouteRecorder";
        ASSERT_TRUE(recorderClass.registerClass(windowClass));
    }
    void TearDown() override {
        EXPECT_EQ(devhost::contractFaults(), std::vector<std::string>());
        // Bare: some of them a test has destroyed itself, which is what it tests.
        for (HWND window : windows)
            DestroyWindow(window);
        recorderClass.unregister();
        devhost::stopRuntime();
    }

    // The host keeps the list's address, as the shell does: it lives as long as the fixture.
    HWND addWindow(int number, std::vector<UINT> messages) {
        HWND window = CreateWindowExA(0, "RouteRecorder", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                      GetModuleHandleA(nullptr), nullptr);
        SetWindowLongPtrA(window, GWLP_USERDATA, number);
        // The terminating zero has to go in before the address is handed out, since push_back may
        // move the vector's storage.
        messages.push_back(0);
        lists.push_back(std::move(messages));
        SendMessageA(GetBBWnd(), HOST_MSG_REGISTER, reinterpret_cast<WPARAM>(window),
                     reinterpret_cast<LPARAM>(lists.back().data()));
        windows.push_back(window);
        return window;
    }

    std::vector<HWND> windows;
    WindowClass recorderClass;
    // A list leaves its elements in place as it grows, so the addresses given to the host stay
    // valid.
    std::list<std::vector<UINT>> lists;
};

// Window 2 names the two messages in the opposite order from window 1, so the position within a
// list must not matter. Window 3 did not ask for broadcasts and must not appear.
TEST_F(Routes, BroadcastReachesEveryRegisteredWindowInOrderSenderIncluded) {
    addWindow(1, {HOST_MSG_RECONFIGURE, HOST_MSG_BROADCAST});
    addWindow(2, {HOST_MSG_BROADCAST, HOST_MSG_RECONFIGURE});
    addWindow(3, {HOST_MSG_RECONFIGURE});
    addWindow(4, {HOST_MSG_BROADCAST});

    devhost::broadcast("@ping");
    // Window 2's answer goes out while "@ping" is still on its way, and reaches 2 itself too.
    EXPECT_EQ(received, (std::vector<std::string>{"1:@ping", "2:@ping", "1:@pong from 2", "2:@pong from 2",
                                                  "4:@pong from 2", "4:@ping"}));
}

TEST_F(Routes, RegisteringAgainKeepsThePlaceAndTakesTheNewList) {
    HWND first = addWindow(1, {HOST_MSG_BROADCAST});
    addWindow(2, {HOST_MSG_BROADCAST});
    // Static because the host keeps the address after the registering call; the same holds for the
    // second array.
    static const UINT onlyReconfigure[] = {HOST_MSG_RECONFIGURE, 0};
    SendMessageA(GetBBWnd(), HOST_MSG_REGISTER, reinterpret_cast<WPARAM>(first),
                 reinterpret_cast<LPARAM>(onlyReconfigure));
    static const UINT both[] = {HOST_MSG_BROADCAST, HOST_MSG_RECONFIGURE, 0};
    addWindow(3, {HOST_MSG_BROADCAST});
    // Window 1 registers once more after window 3 has joined. It must still come first and must
    // receive broadcasts again, which the list in between had left out.
    SendMessageA(GetBBWnd(), HOST_MSG_REGISTER, reinterpret_cast<WPARAM>(first), reinterpret_cast<LPARAM>(both));
    devhost::broadcast("@x");
    EXPECT_EQ(received, (std::vector<std::string>{"1:@x", "2:@x", "3:@x"}));
}

TEST_F(Routes, DestroyedWindowsAreSkipped) {
    addWindow(1, {HOST_MSG_BROADCAST});
    HWND second = addWindow(2, {HOST_MSG_BROADCAST});
    addWindow(3, {HOST_MSG_BROADCAST});
    // Nothing tells the host explicitly that the window is leaving. TearDown calls DestroyWindow
    // on this handle again, which merely fails.
    DestroyWindow(second);
    devhost::broadcast("@y");
    EXPECT_EQ(received, (std::vector<std::string>{"1:@y", "3:@y"}));
}

// Window 1 has a list without the reconfigure message, so its absence shows that the reload
// respects the lists.
TEST_F(Routes, StyleReloadReconfiguresOnlyWindowsRegisteredForIt) {
    addWindow(1, {HOST_MSG_BROADCAST});
    addWindow(2, {HOST_MSG_RECONFIGURE, HOST_MSG_BROADCAST});
    addWindow(3, {HOST_MSG_RECONFIGURE});
    devhost::reloadStyle();
    EXPECT_EQ(received, (std::vector<std::string>{"2:reconfigure", "3:reconfigure"}));
}

DWORD WINAPI broadcastFromWorker(void*) {
    // Blocks until the thread that owns the host window has handled the message.
    SendMessageA(GetBBWnd(), HOST_MSG_BROADCAST, 0, reinterpret_cast<LPARAM>("@Chimebox.addevent 7 \"a: b\""));
    return 0;
}

TEST_F(Routes, BroadcastFromAnotherThreadIsDeliveredOnTheHostThreadBeforeTheSenderGoesOn) {
    addWindow(1, {HOST_MSG_BROADCAST});
    DWORD hostThread = GetCurrentThreadId();
    Handle worker(CreateThread(nullptr, 0, broadcastFromWorker, nullptr, 0, nullptr));
    ASSERT_NE(worker.get(), nullptr);
    // A plain wait would deadlock: the worker waits for this thread to take its message. The
    // condition polls with a timeout of 0, and the 10000 limit turns a hang into a failed
    // assertion.
    bool ended =
        devhost::pumpMessagesUntil([&] { return WaitForSingleObject(worker.get(), 0) == WAIT_OBJECT_0; }, 10000);
    ASSERT_TRUE(ended);
    EXPECT_EQ(received, (std::vector<std::string>{"1:@Chimebox.addevent 7 \"a: b\""}));
    // A window's procedure runs on the thread that created it, so this shows where the broadcast
    // was handled.
    EXPECT_EQ(GetWindowThreadProcessId(GetBBWnd(), nullptr), hostThread);
    EXPECT_EQ(devhost::notificationLines(), (std::vector<std::string>{"@Chimebox.addevent 7 \"a: b\""}));
}

} // namespace
