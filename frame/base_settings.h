// base_settings.h — the frame's own settings: geometry, transparency, z-order and the switches
// for the host's show-all and hide-all broadcasts and for docking.
#pragma once

#include <windows.h>

// Reads the twelve base keys, applies their rules, remakes the font and then lets the content
// read its settings.
void readBaseSettings();
// The same read at a start that may dock: once "inSlit" is read, the window is docked in
// offeredSlit when it is on (and offeredSlit is not null), else free-standing; the rules for
// docked windows then follow that decision.
void readBaseSettingsDecidingDock(HWND offeredSlit);
// Stores x, y, width and height, then lets the content write its settings.
void writeBaseSettings();
