// message_routes.cpp — registration table and synchronous delivery in registration order. The
// shell keeps the plugin's message list and reads it later, so this host checks that the list
// stays where it was registered, unchanged.
#include "host/shell/message_routes.h"

#include "host/shell/contract_record.h"

#include <algorithm>
#include <string>

namespace devhost {
namespace {

std::vector<RegisteredWindow> table; // in registration order; touched on the host's thread only

void dropDeadWindows() {
    table.erase(std::remove_if(table.begin(), table.end(),
                               [](const RegisteredWindow& entry) { return !IsWindow(entry.window); }),
                table.end());
}

bool onThisThreadsStack(const void* address) {
    int local = 0;
    MEMORY_BASIC_INFORMATION stack{}, there{};
    return VirtualQuery(&local, &stack, sizeof stack) && VirtualQuery(address, &there, sizeof there) &&
           there.State == MEM_COMMIT && stack.AllocationBase == there.AllocationBase;
}

bool readable(const void* start, size_t bytes) {
    const char* at = static_cast<const char*>(start);
    const char* end = at + bytes;
    while (at < end) {
        MEMORY_BASIC_INFORMATION region{};
        if (!VirtualQuery(at, &region, sizeof region) || region.State != MEM_COMMIT ||
            (region.Protect & (PAGE_NOACCESS | PAGE_GUARD)) || region.Protect == 0)
            return false;
        at = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
    }
    return true;
}

bool listUnchanged(const RegisteredWindow& entry) {
    size_t count = entry.messages.size() + 1; // with the terminating 0
    if (!readable(entry.list, count * sizeof(UINT)))
        return false;
    return std::equal(entry.messages.begin(), entry.messages.end(), entry.list) && entry.list[count - 1] == 0;
}

void reportListFault(RegisteredWindow& entry, const char* what) {
    entry.listFaulted = true;
    std::string window = std::to_string(static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(entry.window)));
    reportContractFault("HOST_MSG_REGISTER: the message list of window " + window + " " + what);
}

} // namespace

void registerWindow(HWND window, const UINT* messages) {
    std::vector<UINT> list;
    for (const UINT* m = messages; m && *m; ++m)
        list.push_back(*m);
    RegisteredWindow fresh = {window, list, messages, false};
    if (!messages)
        reportListFault(fresh, "is null");
    // A sender on another thread has its own stack; that case is left to the later checks.
    else if (!InSendMessage() && onThisThreadsStack(messages))
        reportListFault(fresh, "lies on the stack");
    for (RegisteredWindow& entry : table) {
        if (entry.window == window) {
            entry = fresh;
            return;
        }
    }
    table.push_back(fresh);
}

void clearRegistrations() { table.clear(); }

void checkRegisteredLists() {
    dropDeadWindows();
    for (RegisteredWindow& entry : table) {
        if (!entry.listFaulted && !listUnchanged(entry))
            reportListFault(entry, "changed or went away after registration");
    }
}

std::vector<HWND> windowsRegisteredFor(UINT message) {
    checkRegisteredLists();
    std::vector<HWND> windows;
    for (const RegisteredWindow& entry : table) {
        if (std::find(entry.messages.begin(), entry.messages.end(), message) != entry.messages.end())
            windows.push_back(entry.window);
    }
    return windows;
}

const std::vector<RegisteredWindow>& registrations() {
    dropDeadWindows();
    return table;
}

void sendToRegistered(UINT message, WPARAM wParam, LPARAM lParam) {
    // A receiver may register or destroy windows while it handles the message: walk a copy.
    for (HWND window : windowsRegisteredFor(message)) {
        if (IsWindow(window))
            SendMessageA(window, message, wParam, lParam);
    }
}

} // namespace devhost
