// layered_capture.h — what plugins hand to UpdateLayeredWindow. A layered window's picture
// cannot be read back from the screen under Xvfb, so the host keeps the last one per window.
#pragma once

#include "host/probes/png_writer.h"

#include <windows.h>

namespace devhost {

struct LayeredUpdate {
    DWORD flags = 0;           // ULW_COLORKEY, ULW_ALPHA or ULW_OPAQUE
    COLORREF colorKey = 0;
    BLENDFUNCTION blend = {};  // as passed; zero when no blend function was given
    bool hadBlend = false;
    int calls = 0;             // how many updates this window received
    bool succeeded = false;    // what the last call answered
    DWORD error = 0;           // its last error when it failed
    // The source pixels of the last update with transparency applied to alpha: the key colour
    // becomes 0 under ULW_COLORKEY, every pixel takes the constant alpha under ULW_ALPHA.
    Picture picture;
};

// Routes the module's imported UpdateLayeredWindow through the recorder; false when the
// module does not import it.
bool recordLayeredUpdates(HMODULE module);
bool lastLayeredUpdate(HWND window, LayeredUpdate& update);
void forgetLayeredUpdates();

} // namespace devhost
