// content_hooks.h — the eight functions through which the frame drives the content. The content
// modules implement them under these fixed names; the frame calls nothing else of the content.
#pragma once

#include <windows.h>

#include "host_interface.h"

// Once per start, right after the window exists and before the first settings read.
bool contentInit();
// First look at every window message, from the window's creation on; true: handled, stop there.
bool contentMessageHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Draws the content into the surface being composed.
void contentPaint(HDC dc);
// Adds the content's entries to the main menu; true: a separator follows them.
bool contentMenu(HostMenu* mainMenu);
// Last step of every base settings read and write.
void contentReadSettings();
void contentWriteSettings();
// A broadcast addressed to the plugin that no core command took, without the prefix.
void contentCommand(const char* command);
// First step of the stop; on return no content timer fires and no content thread runs.
void contentShutdown();
