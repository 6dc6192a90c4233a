// drawn_text.h — the texts drawn into the latest plugin picture, so scripts and tests can read
// titles without reading glyphs. A plugin's imports of DrawTextA, CreateDIBSection and
// BeginPaint are routed through recorders: a picture begins when the plugin creates its surface
// (a DIB section, one per composed picture) and holds every DrawTextA call until the next one.
// Texts drawn straight into an owned window of the plugin's (a tip, say) belong to that window's
// latest paint instead, which begins with its BeginPaint. Measuring calls (DT_CALCRECT) draw
// nothing and are not recorded.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace devhost {

struct DrawnText {
    std::string text;  // the characters as handed over (ANSI)
    std::string shown; // what appears of them: for a single line, the characters that fit in the
                       // rectangle, or DrawTextA's own cut text with its ellipsis when asked for
                       // one; a wrapped text as handed over
    RECT rect;         // in the coordinates of the device context drawn on
    UINT format;       // DT_ flags
};

// False when the module imports none of the functions.
bool recordDrawnTexts(HMODULE module);
// The texts of the latest picture, in drawing order.
std::vector<DrawnText> drawnTexts();
// The texts of window's latest paint, in drawing order.
std::vector<DrawnText> drawnTextsOfWindow(HWND window);
void forgetDrawnTexts();

} // namespace devhost
