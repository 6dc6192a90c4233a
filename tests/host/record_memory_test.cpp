// record_memory_test.cpp — the host's records give their memory back when they are forgotten or
// started anew, so a long run that restarts the host does not grow with everything it recorded.
#include "frame/host_interface.h"
#include "host/shell/contract_record.h"
#include "host/shell/notification_standin.h"
#include "tests/support/heap_counter.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

// A few bytes may stay in the library's own structures; the records themselves are far larger.
constexpr long slackBytes = 1024;
constexpr int recordCount = 20000;

TEST(RecordMemory, ForgottenSettingsRequestsLeaveNothingAllocated) {
    devhost::forgetContractRecord();
    const long before = heapCount().liveBytes;
    for (int i = 0; i < recordCount; ++i)
        devhost::recordSettingsRequest("ReadString", "C:\\plugins\\Skimlet.rc", "Skimlet.feed[1].caption:");
    EXPECT_GT(heapCount().liveBytes - before, recordCount * 16L);
    devhost::forgetContractRecord();
    EXPECT_LE(heapCount().liveBytes - before, slackBytes);
}

TEST(RecordMemory, ANewNotificationStandInLeavesNoLinesOfTheLastAllocated) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    HWND standIn = devhost::createNotificationStandIn(instance, "");
    ASSERT_NE(standIn, nullptr);
    devhost::destroyNotificationStandIn();
    const long before = heapCount().liveBytes;

    standIn = devhost::createNotificationStandIn(instance, "");
    ASSERT_NE(standIn, nullptr);
    const std::string event = "@Chimebox.addevent 1 \"News: a title long enough to leave the string's own buffer\"";
    for (int i = 0; i < recordCount; ++i)
        SendMessageA(standIn, HOST_MSG_BROADCAST, 0, reinterpret_cast<LPARAM>(event.c_str()));
    ASSERT_EQ(devhost::notificationLines().size(), static_cast<size_t>(recordCount));
    devhost::destroyNotificationStandIn();

    standIn = devhost::createNotificationStandIn(instance, "");
    ASSERT_NE(standIn, nullptr);
    EXPECT_TRUE(devhost::notificationLines().empty());
    EXPECT_LE(heapCount().liveBytes - before, slackBytes);
    devhost::destroyNotificationStandIn();
}

} // namespace
