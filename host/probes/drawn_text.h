// drawn_text.h — the texts drawn into the latest plugin picture, so scripts and tests can read
// titles without reading glyphs. A plugin's imports of DrawTextA and CreateDIBSection are
// routed through recorders: a picture begins when the plugin creates its surface (a DIB
// section, one per composed picture) and holds every DrawTextA call until the next one.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace devhost {

struct DrawnText {
    std::string text; // the characters drawn, as handed over (ANSI)
    RECT rect;        // in the coordinates of the device context drawn on
    UINT format;      // DT_ flags
};

// False when the module imports neither function.
bool recordDrawnTexts(HMODULE module);
// The texts of the latest picture, in drawing order.
std::vector<DrawnText> drawnTexts();
void forgetDrawnTexts();

} // namespace devhost
