// window_picture.cpp — reading a window's pixels back.
#include "host/probes/window_picture.h"

#include "kit/owners.h"

#include "host/probes/layered_capture.h"

namespace devhost {

// Turns what GDI shows of a window into a Picture that tests can sample. captureWindow takes one
// of two paths: a layered window yields the picture recorded from its last UpdateLayeredWindow
// call, while an ordinary one is copied from its window DC by copyPixels. The copy goes through a
// 32-bit DIB section, because its bits can be read directly, and is reordered into RGBA. pixelAt
// and pixelColour then look up single pixels in the result.
bool copyPixels(HDC source, int x, int y, int width, int height, Picture& picture) {
    if (width <= 0 || height <= 0)
        return false;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    GdiObject<HBITMAP> copy(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!copy.get())
        return false;
    MemoryDC memory(source);
    Selection selection(memory.get(), copy.get());
    bool copied = BitBlt(memory.get(), 0, 0, width, height, source, x, y, SRCCOPY) != 0;
    // GDI may batch drawing calls, so the blit has to be flushed before the DIB section's memory
    // is read directly.
    GdiFlush();
    if (copied) {
        picture.width = width;
        picture.height = height;
        picture.rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        const uint8_t* bgra = static_cast<const uint8_t*>(bits);
        for (size_t i = 0; i < picture.rgba.size(); i += 4) {
            // A 32-bit BI_RGB pixel lies in memory as blue, green, red and an unused byte, so red
            // and blue change places and alpha is set to 255.
            picture.rgba[i] = bgra[i + 2];
            picture.rgba[i + 1] = bgra[i + 1];
            picture.rgba[i + 2] = bgra[i];
            picture.rgba[i + 3] = 255;
        }
    }
    return copied;
}

const uint8_t* pixelAt(const Picture& picture, int x, int y) {
    if (x < 0 || y < 0 || x >= picture.width || y >= picture.height)
        return nullptr;
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x)) * 4;
    // In a picture 10 wide, pixel (2, 1) starts at (1 * 10 + 2) * 4 = 48. The size test covers an
    // rgba vector shorter than width and height promise.
    return at + 4 <= picture.rgba.size() ? &picture.rgba[at] : nullptr;
}

COLORREF pixelColour(const Picture& picture, int x, int y) {
    const uint8_t* p = pixelAt(picture, x, y);
    return p ? RGB(p[0], p[1], p[2]) : CLR_INVALID;
}

bool captureWindow(HWND window, Picture& picture, std::string& error) {
    if (!IsWindow(window)) {
        error = "no such window";
        return false;
    }
    if (!IsWindowVisible(window)) {
        error = "window is hidden";
        return false;
    }
    if (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_LAYERED) {
        LayeredUpdate update;
        if (lastLayeredUpdate(window, update) && update.pictureDropped) {
            error = "layered window whose last UpdateLayeredWindow picture could not be kept";
            return false;
        }
        if (update.picture.rgba.empty()) {
            error = "layered window without a recorded UpdateLayeredWindow picture";
            return false;
        }
        picture = update.picture;
        return true;
    }
    RECT rect;
    GetWindowRect(window, &rect);
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) {
        error = "window has no area";
        return false;
    }
    // Paint what is pending first, so the picture is the current one.
    UpdateWindow(window);
    // The temporary WindowDC lives until the end of this statement, so the context stays valid
    // during the copy.
    bool copied = copyPixels(WindowDC(window, WindowArea::Whole).get(), 0, 0, width, height, picture);
    if (!copied)
        error = "cannot read the window's pixels";
    return copied;
}

} // namespace devhost
