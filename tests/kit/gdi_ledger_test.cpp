// gdi_ledger_test.cpp — the tests' ledger of drawing objects, installed into the owners' hook,
// sees each fault it is there to catch, and nothing in a scope that gives everything back.
#include "tests/support/gdi_ledger.h"

#include "kit/owners.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Each case runs a small drawing scope between two readings of the audit counts and compares the
// differences, so totals left by earlier code do not matter. The fixture makes a message-only
// window and installs the ledger with a callable that answers it. The window lives at file scope
// because the callable captures nothing and still has to reach it.
Window watchedWindow;

class GdiLedgerTest : public ::testing::Test {
protected:
    void SetUp() override {
        watchedWindow.reset(CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr));
        ASSERT_NE(watchedWindow.get(), nullptr);
        installGdiLedger([] { return watchedWindow.get(); });
    }
    void TearDown() override {
        // Unhooked before the window goes: after the next line the callable would answer null.
        gdiAuditHooks = nullptr;
        watchedWindow.reset();
    }
};

DWORD WINAPI runOnAnotherThread(void* body) {
    (*static_cast<std::function<void()>*>(body))();
    return 0;
}

void offThread(std::function<void()> body) {
    Handle thread(CreateThread(nullptr, 0, runOnAnotherThread, &body, 0, nullptr));
    // A failed ASSERT returns from offThread alone; the case still goes on to compare its counts.
    ASSERT_NE(thread.get(), nullptr);
    ASSERT_EQ(WaitForSingleObject(thread.get(), 10000), WAIT_OBJECT_0);
}

TEST_F(GdiLedgerTest, CountsEachFaultAndNothingWhereEverythingIsGivenBack) {
    struct Case {
        const char* what;
        std::function<void()> scope;
        int faults;
        LONG offThread;
    };
    const Case cases[] = {
        {"objects and contexts given back in order",
         [] {
             MemoryDC memory(nullptr);
             GdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(memory.get(), 4, 4));
             GdiObject<HBRUSH> brush(CreateSolidBrush(RGB(1, 2, 3)));
             Selection selected(memory.get(), bitmap.get());
             WindowDC screen;
         },
         0, 0},
        {"a bitmap deleted while it is selected",
         [] {
             MemoryDC memory(nullptr);
             GdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(memory.get(), 4, 4));
             // The stock bitmap is kept so that it can go back after the deletion; the context
             // then ends with no foreign bitmap in it, and the count stays at one fault.
             const HGDIOBJ stock = SelectObject(memory.get(), bitmap.get());
             bitmap.reset();
             SelectObject(memory.get(), stock);
         },
         1, 0},
        {"a context given back with a pen not put back",
         [] {
             GdiObject<HPEN> pen(CreatePen(PS_SOLID, 1, RGB(4, 5, 6)));
             // Declared after the pen, so destroyed before it: the context goes while the pen is
             // still selected. The pen is deleted afterwards, in no context, and adds no second
             // fault.
             MemoryDC memory(nullptr);
             SelectObject(memory.get(), pen.get());
         },
         1, 0},
        {"a brush made and deleted off the window's thread",
         [] { offThread([] { GdiObject<HBRUSH> brush(CreateSolidBrush(RGB(7, 8, 9))); }); }, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GdiAuditCounts before = gdiAuditCounts();
        c.scope();
        const GdiAuditCounts after = gdiAuditCounts();
        EXPECT_EQ(after.selectionFaults - before.selectionFaults, c.faults);
        // The brush case expects 2: its making and its deletion both happen on the other thread.
        EXPECT_EQ(after.offThreadCalls - before.offThreadCalls, c.offThread);
        // The faulty cases must balance as well: their faults lie in the order of release, not in
        // anything left behind.
        EXPECT_EQ(after.liveObjects, before.liveObjects);
        EXPECT_EQ(after.liveDCs, before.liveDCs);
        // A ledger that was not called at all would show zero differences and pass the first case
        // without this check.
        EXPECT_GT(after.created, before.created) << "the ledger saw nothing taken";
        EXPECT_EQ(after.created - before.created, after.released - before.released);
    }
}

} // namespace
