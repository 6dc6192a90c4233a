// host_messages.cpp — the message list the host keeps for the plugin window, and the messages
// the frame sends to the host and the slit.
#include "host_messages.h"

#include "frame_state.h"
#include "host_interface.h"

namespace {
// The host keeps the address; it lives as long as the library.
const UINT registeredMessages[] = {HOST_MSG_RECONFIGURE, HOST_MSG_BROADCAST, 0};
}

void sendBroadcast(const char* command) {
    SendMessageA(hostView().hostWindow, HOST_MSG_BROADCAST, 0, reinterpret_cast<LPARAM>(command));
}

void registerWithHost(HWND window) {
    SendMessageA(hostView().hostWindow, HOST_MSG_REGISTER, reinterpret_cast<WPARAM>(window),
                 reinterpret_cast<LPARAM>(registeredMessages));
}

void tellSlit(HWND slit, UINT message, HWND window) {
    SendMessageA(slit, message, 0, reinterpret_cast<LPARAM>(window));
}
