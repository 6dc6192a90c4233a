// layered_capture.h — what plugins hand to UpdateLayeredWindow. A layered window's picture
// cannot be read back from the screen under Xvfb, so the host keeps the last call per window,
// its arguments and its source pixels; the frame's tests read the same record.
#pragma once

#include "host/probes/png_writer.h"

#include <windows.h>

namespace devhost {

struct LayeredUpdate {
    bool destinationGiven = false;
    bool positionGiven = false;
    SIZE size = {};            // as passed; zero when no size was given
    bool sourcePointGiven = false;
    POINT sourcePoint = {};    // as passed; zero when no point was given
    HGDIOBJ sourceBitmap = nullptr; // the bitmap selected in the source context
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
    // The last update had a source whose pixels were not kept, being larger than
    // maxRecordedPixels or beyond the memory left; the picture is then empty.
    bool pictureDropped = false;
};

// A plugin may ask for any size: a picture of 8192 x 8192 takes 256 MB per copy, which a 32-bit
// host cannot spare beside the plugin's own surface. Larger pictures are not kept.
constexpr long long maxRecordedPixels = 4096LL * 4096;

// Routes the module's imported UpdateLayeredWindow through the recorder; false when the
// module does not import it.
bool recordLayeredUpdates(HMODULE module);
// False, leaving update as it was, when the window received no update.
bool lastLayeredUpdate(HWND window, LayeredUpdate& update);
// Drops the records of windows that no longer exist, so that a stopped plugin leaves no pictures
// behind and a later window with a reused handle starts a record of its own.
void forgetClosedWindows();
void forgetLayeredUpdates();

} // namespace devhost
