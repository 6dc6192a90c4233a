// canvas.h — a bitmap in the screen's format to draw on, white at first, selected into a memory
// context and read back through the host's own pixel copy.
#pragma once

#include "host/probes/window_picture.h"
#include "kit/owners.h"

class Canvas {
public:
    Canvas(int width, int height)
        : w(width), h(height), dc(screen.get()), bitmap(CreateCompatibleBitmap(screen.get(), width, height)),
          selection(dc.get(), bitmap.get()) {
        RECT all = {0, 0, width, height};
        FillRect(dc.get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC get() const { return dc.get(); }
    HBITMAP drawnOn() const { return bitmap.get(); }
    COLORREF at(int x, int y) const {
        devhost::Picture picture;
        if (!devhost::copyPixels(dc.get(), 0, 0, w, h, picture))
            return CLR_INVALID;
        return devhost::pixelColour(picture, x, y);
    }

private:
    int w, h;
    // Given back in the reverse order: the selection undone before the bitmap goes.
    WindowDC screen;
    MemoryDC dc;
    GdiObject<HBITMAP> bitmap;
    Selection selection;
};
