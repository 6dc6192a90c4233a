// host_contract_test.cpp — the host holds its callers to the contract: calls with arguments the
// contract does not allow and message lists that do not outlive their registration are
// reported as faults, calls as the contract gives them are not; index -1 gets an element of
// its own on request.
#include "frame/host_interface.h"
#include "host/shell/contract_record.h"
#include "host/shell/host_exports.h"
#include "host/host_runtime.h"
#include "host/shell/message_routes.h"
#include "canvas.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace {

// Each test runs inside a runtime of its own, started from `options` before the body and stopped
// after it. A test that needs other options stops that runtime and starts another, and TearDown
// then stops whichever is running. The fixture's helpers stand in for a plugin: they make a window
// and send the registration message to the host's window.
class Contract : public ::testing::Test {
protected:
    // A fatal failure here makes googletest skip the test body, so no test calls an export without
    // a running host.
    void SetUp() override { ASSERT_TRUE(devhost::startRuntime(options)); }
    void TearDown() override {
        windows.clear(); // while the host still runs
        devhost::stopRuntime();
    }

    // The handle is only lent: `windows` owns the window until TearDown. Without WS_VISIBLE the
    // window never shows.
    HWND newWindow() {
        HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                      GetModuleHandleA(nullptr), nullptr);
        windows.emplace_back(window);
        return window;
    }
    // Sent rather than posted, so the registration has been handled on return and the faults can
    // be read at once. The list must end with 0.
    static void registerList(HWND window, const UINT* list) {
        SendMessageA(GetBBWnd(), HOST_MSG_REGISTER, reinterpret_cast<WPARAM>(window), reinterpret_cast<LPARAM>(list));
    }
    // Fault texts name a window by its handle in decimal, so the expected text is built the same
    // way.
    static std::string windowNumber(HWND window) {
        return std::to_string(static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(window)));
    }

    devhost::RuntimeOptions options;
    std::deque<Window> windows; // made in place: an owner cannot be moved
};


TEST_F(Contract, CallsOutsideTheContractAreReportedAndCallsWithinAreNot) {
    // The lambdas capture canvas and rect by reference, so both must stay in scope until the loop
    // has run.
    Canvas canvas(8, 8);
    RECT rect = {0, 0, 8, 8};
    const struct {
        const char* name;
        std::function<void()> call;
        const char* fault; // null: none
    } cases[] = {
        {"style indexes 1 to 6 and -1",
         [] {
             for (int index : {1, 2, 3, 4, 5, 6, -1})
                 GetSettingPtr(index);
         },
         nullptr},
        {"style index 0", [] { GetSettingPtr(0); }, "GetSettingPtr: style index 0 is neither 1 to 6 nor -1"},
        {"style index 7", [] { GetSettingPtr(7); }, "GetSettingPtr: style index 7 is neither 1 to 6 nor -1"},
        {"font of element 1", [] { GdiObject<HFONT> font(CreateStyleFont(GetSettingPtr(1))); }, nullptr},
        {"font of element 2", [] { GdiObject<HFONT> font(CreateStyleFont(GetSettingPtr(2))); },
         "CreateStyleFont: not the element of style index 1"},
        {"gradient with 1", [&] { MakeStyleGradient(canvas.get(), &rect, GetSettingPtr(4), true); }, nullptr},
        {"gradient with 0", [&] { MakeStyleGradient(canvas.get(), &rect, GetSettingPtr(4), false); },
         "MakeStyleGradient: takes a context, a rectangle, an element and 1"},
        {"gradient without element", [&] { MakeStyleGradient(canvas.get(), &rect, nullptr, true); },
         "MakeStyleGradient: takes a context, a rectangle, an element and 1"},
        {"gradient without rectangle", [&] { MakeStyleGradient(canvas.get(), nullptr, GetSettingPtr(4), true); },
         "MakeStyleGradient: takes a context, a rectangle, an element and 1"},
        {"menu with 1", [] { MakeNamedMenu("Title", "Title_IDMain", true); }, nullptr},
        {"menu with 0", [] { MakeNamedMenu("Title", "Title_IDMain", false); },
         "MakeNamedMenu: takes a title, a menu id text and 1"},
        {"menu without id", [] { MakeNamedMenu("Title", nullptr, true); },
         "MakeNamedMenu: takes a title, a menu id text and 1"},
        {"key with colon", [] { ReadInt("Z:\\nonexistent.rc", "Skimlet.x:", 0); }, nullptr},
        {"key without colon", [] { WriteString("Z:\\nonexistent.rc", "Skimlet.x", "1"); },
         "WriteString: key \"Skimlet.x\" does not end with its colon"},
        {"null key", [] { ReadBool("Z:\\nonexistent.rc", nullptr, false); },
         "ReadBool: key \"(null)\" does not end with its colon"},
    };
    // Clearing the record first keeps one row's fault out of the next row's result. The whole list
    // is compared, so a fault reported twice, or one raised by a nested GetSettingPtr, fails the
    // row as well.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        devhost::forgetContractRecord();
        c.call();
        EXPECT_EQ(devhost::contractFaults(), c.fault ? std::vector<std::string>{c.fault} : std::vector<std::string>());
    }
}

TEST_F(Contract, TheLastGradientCallIsRecordedWithTheBitmapItDrewOn) {
    devhost::GradientCall call;
    EXPECT_FALSE(devhost::lastGradientCall(call));
    Canvas canvas(8, 8);
    // Four different edges, so that a record with two of them swapped would not compare equal.
    RECT rect = {1, 2, 7, 8};
    MakeStyleGradient(canvas.get(), &rect, GetSettingPtr(3), true);
    ASSERT_TRUE(devhost::lastGradientCall(call));
    EXPECT_EQ(call.bitmap, canvas.drawnOn());
    EXPECT_TRUE(EqualRect(&call.rect, &rect));
    EXPECT_EQ(call.element, GetSettingPtr(3));
    EXPECT_TRUE(call.bordered);
}

// Static storage and a closing 0: the form of list that raises no fault.
const UINT staticList[] = {HOST_MSG_RECONFIGURE, HOST_MSG_BROADCAST, 0};

// Kept out of line so that the list lies in a frame of its own, which is gone once the function
// returns.
__attribute__((noinline)) void registerFromTheStack(HWND window) {
    // volatile makes the compiler really store the entries on the stack instead of passing the
    // address of constant data.
    volatile UINT list[] = {HOST_MSG_RECONFIGURE, HOST_MSG_BROADCAST, 0};
    SendMessageA(GetBBWnd(), HOST_MSG_REGISTER, reinterpret_cast<WPARAM>(window),
                 reinterpret_cast<LPARAM>(const_cast<UINT*>(list)));
}

TEST_F(Contract, MessageListsMustOutliveTheirRegistration) {
    HWND kept = newWindow();
    registerList(kept, staticList);
    devhost::broadcast("@nobody");
    EXPECT_EQ(devhost::contractFaults(), std::vector<std::string>());

    HWND onStack = newWindow();
    // No broadcast follows before the check: a list on the stack has to be reported by the
    // registration itself.
    registerFromTheStack(onStack);
    EXPECT_EQ(devhost::contractFaults(), (std::vector<std::string>{"HOST_MSG_REGISTER: the message list of window " +
                                                                   windowNumber(onStack) + " lies on the stack"}));
    // The newest registration comes last in the list. A fault is only a report, so the window
    // still gets its messages.
    EXPECT_EQ(devhost::windowsRegisteredFor(HOST_MSG_BROADCAST).back(), onStack) << "routed all the same";

    // Changed after the registration: reported at the next delivery, once.
    devhost::forgetContractRecord();
    // Heap memory, so the stack fault does not apply. The first broadcast shows that an unchanged
    // list passes.
    std::vector<UINT> changing = {HOST_MSG_BROADCAST, 0};
    HWND changed = newWindow();
    registerList(changed, changing.data());
    devhost::broadcast("@nobody");
    EXPECT_EQ(devhost::contractFaults(), std::vector<std::string>());
    // Overwritten in place: the address the host was given stays valid and only the contents
    // differ. Two broadcasts follow, yet one fault is expected.
    changing[0] = HOST_MSG_RECONFIGURE;
    devhost::broadcast("@nobody");
    devhost::broadcast("@nobody");
    const std::string wentAway = " changed or went away after registration";
    EXPECT_EQ(devhost::contractFaults(), (std::vector<std::string>{"HOST_MSG_REGISTER: the message list of window " +
                                                                   windowNumber(changed) + wentAway}));

    // Freed after the registration: the memory cannot be read any more.
    devhost::forgetContractRecord();
    // Pages of their own, because releasing them really unmaps the memory, whereas a freed heap
    // block may stay readable.
    auto* page = static_cast<UINT*>(VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(page, nullptr);
    page[0] = HOST_MSG_BROADCAST;
    page[1] = 0;
    HWND freed = newWindow();
    registerList(freed, page);
    // MEM_RELEASE demands a size of 0 and gives back the whole reservation.
    VirtualFree(page, 0, MEM_RELEASE);
    // Runs the check without a delivery. The list changed above still differs, but only the freed
    // one may be reported, so "once" holds even after the record was forgotten.
    devhost::checkRegisteredLists();
    EXPECT_EQ(devhost::contractFaults(), (std::vector<std::string>{"HOST_MSG_REGISTER: the message list of window " +
                                                                   windowNumber(freed) + wentAway}));
}

TEST_F(Contract, IndexMinusOneHasAnElementOfItsOwnOnlyWhenAsked) {
    EXPECT_EQ(GetSettingPtr(-1), nullptr);
    // The option is handed over at the start, so the runtime from SetUp has to end first.
    devhost::stopRuntime();
    options.elementForNoStyle = true;
    ASSERT_TRUE(devhost::startRuntime(options));
    StyleElement* element = GetSettingPtr(-1);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(GetSettingPtr(-1), element);
    // The element must differ from all six in address and in colour, so that drawing with index -1
    // can be told apart.
    for (int index = 1; index <= 6; ++index) {
        EXPECT_NE(GetSettingPtr(index), element) << index;
        EXPECT_NE(GetSettingPtr(index)->color, element->color) << index;
    }
    devhost::reloadStyle();
    EXPECT_EQ(GetSettingPtr(-1), element);
    devhost::stopRuntime();
    // Fresh options instead of the changed member: the element must not linger from the run
    // before.
    ASSERT_TRUE(devhost::startRuntime(devhost::RuntimeOptions()));
    EXPECT_EQ(GetSettingPtr(-1), nullptr);
}

} // namespace
