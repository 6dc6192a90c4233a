// frame_state.cpp — owns the frame's records and globals; all zero while the library is loaded.
#include "frame_state.h"

namespace {
HostState hostRecord;
PluginFrameState frameRecord;
GdiObject<HBRUSH> keyBrush;
HWND slit = nullptr;
}

const HostState& hostView() {
    return hostRecord;
}

HostState* hostState() {
    return &hostRecord;
}

const PluginFrameState& frameView() {
    return frameRecord;
}

PluginFrameState* frameState() {
    return &frameRecord;
}

GdiObject<HBRUSH>& colorKeyBrush() {
    return keyBrush;
}

HWND slitWindow() {
    return slit;
}

void setSlitWindow(HWND window) {
    slit = window;
}
