// base_settings.cpp — reads and writes the frame's settings keys and keeps the font and the
// colour-key brush that follow from them.
#include "base_settings.h"

#include "content_hooks.h"
#include "frame_state.h"
#include "kit/owners.h"
#include "host_functions.h"
#include "settings_access.h"
#include "style_index.h"

namespace {
// No screen is larger; near the window system's limit of 32767 pixels a layered window fails in
// the window system itself (seen under Wine), and the surface's size would overflow.
const int MAX_WINDOW_SIZE = 16384;

int windowSize(int pixels) {
    if (pixels < 0)
        return 0;
    return pixels > MAX_WINDOW_SIZE ? MAX_WINDOW_SIZE : pixels;
}

void readBaseKeys(PluginFrameState* frame) {
    frame->x = readSettingInt("x", 100);
    frame->y = readSettingInt("y", 100);
    frame->width = windowSize(readSettingInt("width", 100));
    frame->height = windowSize(readSettingInt("height", 100));
    frame->alphaEnabled = readSettingBool("alphaEnabled", false);
    frame->alphaValue = readSettingInt("alphaValue", 100);
    frame->sctEnabled = readSettingBool("sctEnabled", false);
    frame->sctColor = readSettingColor("sctColor", "#FF00FF");
    frame->alwaysOnTop = readSettingBool("alwaysOnTop", false);
    frame->pluginToggle = readSettingBool("pluginToggle", false);
    frame->inSlit = readSettingBool("inSlit", false);
    frame->windowStyleIndex = styleIndexFromName(readSettingString("style.window", ""));
}

void applyBaseRules(PluginFrameState* frame) {
    HostState* hostRecord = hostState();
    hostRecord->font.reset();
    // A host without a toolbar element gives no font: text is then drawn in the system's font.
    StyleElement* toolbar = host().GetSettingPtr(1);
    if (toolbar)
        hostRecord->font.reset(host().CreateStyleFont(toolbar));
    frame->windowStyle = host().GetSettingPtr(frame->windowStyleIndex);
    // A docked window is never layered; the file keeps its values.
    if (slitWindow()) {
        frame->sctEnabled = false;
        frame->alphaEnabled = false;
    }
    if (frame->sctEnabled) {
        colorKeyBrush().reset(); // the old brush goes before the new one is made
        colorKeyBrush().reset(CreateSolidBrush(frame->sctColor));
    }
    contentReadSettings();
}
}

void readBaseSettings() {
    PluginFrameState* frame = frameState();
    readBaseKeys(frame);
    applyBaseRules(frame);
}

void readBaseSettingsDecidingDock(HWND offeredSlit) {
    PluginFrameState* frame = frameState();
    readBaseKeys(frame);
    setSlitWindow(frame->inSlit ? offeredSlit : nullptr);
    applyBaseRules(frame);
}

void writeBaseSettings() {
    const PluginFrameState& frame = frameView();
    writeSettingInt("x", frame.x);
    writeSettingInt("y", frame.y);
    writeSettingInt("width", frame.width);
    writeSettingInt("height", frame.height);
    contentWriteSettings();
}
