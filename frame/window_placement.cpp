// window_placement.cpp — puts the plugin window where the base settings say and gives it the
// extended style of its transparency mode; the window becomes layered only here.
#include "window_placement.h"

#include <windows.h>

#include "frame_state.h"
#include "window_surface.h"

void applyPlacement() {
    const PluginFrameState& frame = frameView();
    if (!frame.window)
        return;
    SetWindowPos(frame.window, frame.alwaysOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, frame.x, frame.y, frame.width,
                 frame.height, SWP_NOACTIVATE | SWP_NOSENDCHANGING);
    bool layered = !slitWindow() && (frame.sctEnabled || frame.alphaEnabled);
    SetWindowLongA(frame.window, GWL_EXSTYLE, layered ? WS_EX_TOOLWINDOW | WS_EX_LAYERED : WS_EX_TOOLWINDOW);
    requestRedraw();
}
