// line_tip.h — the tip window of the list: a small window of the plugin's own that shows a
// hovered line in full beside the pointer. One window, made when first needed, destroyed with
// the content at stop; it never takes the focus.
#pragma once

#include <windows.h>

#include <string>

// Shows text in the tip near the screen point (the pointer), kept on the point's monitor; the
// owner is the plugin window.
void showLineTip(HWND owner, const std::string& text, POINT screenPoint);
void hideLineTip();
bool lineTipShown();
// Destroys the window and gives its class back; on the window thread at stop.
void destroyLineTip();
