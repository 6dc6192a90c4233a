// message_routes.cpp — registration table and synchronous delivery in registration order.
#include "host/message_routes.h"

#include <algorithm>

namespace devhost {
namespace {

std::vector<RegisteredWindow> table; // in registration order; touched on the host's thread only

void dropDeadWindows() {
    table.erase(std::remove_if(table.begin(), table.end(),
                               [](const RegisteredWindow& entry) { return !IsWindow(entry.window); }),
                table.end());
}

} // namespace

void registerWindow(HWND window, const UINT* messages) {
    std::vector<UINT> list;
    for (const UINT* m = messages; m && *m; ++m)
        list.push_back(*m);
    for (RegisteredWindow& entry : table) {
        if (entry.window == window) {
            entry.messages = list;
            return;
        }
    }
    table.push_back({window, list});
}

void clearRegistrations() { table.clear(); }

std::vector<HWND> windowsFor(UINT message) {
    dropDeadWindows();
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
    for (HWND window : windowsFor(message)) {
        if (IsWindow(window))
            SendMessageA(window, message, wParam, lParam);
    }
}

} // namespace devhost
