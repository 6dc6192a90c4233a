// message_routes.h — the windows registered with the host and the messages each asked for.
#pragma once

#include <windows.h>

#include <vector>

namespace devhost {

struct RegisteredWindow {
    HWND window;
    std::vector<UINT> messages; // copied at registration
    const UINT* list;           // the plugin's own list, which must live as long as its library
    bool listFaulted;           // a breach of that rule was reported already
};

// A window registering again keeps its place and gets its new list. A list on the calling
// thread's stack is reported as a contract fault.
void registerWindow(HWND window, const UINT* messages);
void clearRegistrations();

// The living windows registered for message, in registration order; windows that no longer
// exist are dropped from the table. Every living window's list is checked first: one that can
// no longer be read, or reads other than at registration, is reported as a contract fault.
std::vector<HWND> windowsRegisteredFor(UINT message);
const std::vector<RegisteredWindow>& registrations();
void checkRegisteredLists();

// Sends message to every window registered for it, in order, each call returning before the next.
void sendToRegistered(UINT message, WPARAM wParam, LPARAM lParam);

} // namespace devhost
