// window_picture.h — the picture of a window as the user sees it.
#pragma once

#include "host/probes/png_writer.h"

#include <windows.h>

#include <string>

namespace devhost {

// Copies width x height pixels of source from (x, y), fully opaque.
bool copyPixels(HDC source, int x, int y, int width, int height, Picture& picture);

// The four bytes (red, green, blue, alpha) of the pixel at (x, y); null outside the picture.
const uint8_t* pixelAt(const Picture& picture, int x, int y);
// The pixel's colour without its alpha; CLR_INVALID outside the picture.
COLORREF pixelColour(const Picture& picture, int x, int y);

// An ordinary window is read from the screen; a layered one gives the picture its plugin last
// handed to UpdateLayeredWindow (with its transparency in the alpha channel).
bool captureWindow(HWND window, Picture& picture, std::string& error);

} // namespace devhost
