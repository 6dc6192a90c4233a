// host_messages.h — what the frame tells the host and the slit.
#pragma once

#include <windows.h>

// Sends a command to the host, which hands it to every window registered for broadcasts;
// returns once the host's thread has handled it. Any thread may call it.
void sendBroadcast(const char* command);

// Registers a window with the host for its reconfiguration and broadcast messages.
void registerWithHost(HWND window);

// A slit message (SLIT_MSG_ADD, SLIT_MSG_REMOVE, SLIT_MSG_UPDATE) about the plugin window.
void tellSlit(HWND slit, UINT message, HWND window);
