// message_routes.h — the windows registered with the host and the messages each asked for.
#pragma once

#include <windows.h>

#include <vector>

namespace devhost {

struct RegisteredWindow {
    HWND window;
    std::vector<UINT> messages;
};

// A window registering again keeps its place and gets its new list.
void registerWindow(HWND window, const UINT* messages);
void clearRegistrations();

// The living windows registered for message, in registration order; windows that no longer
// exist are dropped from the table.
std::vector<HWND> windowsFor(UINT message);
const std::vector<RegisteredWindow>& registrations();

// Sends message to every window registered for it, in order, each call returning before the next.
void sendToRegistered(UINT message, WPARAM wParam, LPARAM lParam);

} // namespace devhost
