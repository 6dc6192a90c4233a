// base_settings.cpp — reads and writes the frame's settings keys and keeps the font and the
// colour-key brush that follow from them.
#include "base_settings.h"

#include "base_settings_list.h"
#include "content_hooks.h"
#include "frame_state.h"
#include "host_functions.h"
#include "kit/owners.h"
#include "settings_access.h"
#include "style_index.h"

namespace {
void readBaseKeys(PluginFrameState* frame) {
    using namespace baseSetting;
    frame->x = readSettingInt(x);
    frame->y = readSettingInt(y);
    frame->width = readSettingInt(width);
    frame->height = readSettingInt(height);
    frame->alphaEnabled = readSettingBool(alphaEnabled);
    frame->alphaValue = readSettingInt(alphaValue);
    frame->sctEnabled = readSettingBool(sctEnabled);
    frame->sctColor = readSettingColor(sctColor);
    frame->alwaysOnTop = readSettingBool(alwaysOnTop);
    frame->pluginToggle = readSettingBool(pluginToggle);
    frame->inSlit = readSettingBool(inSlit);
    frame->windowStyleIndex = styleIndexFromName(readSettingString(windowStyle));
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
    writeSettingInt(baseSetting::x, frame.x);
    writeSettingInt(baseSetting::y, frame.y);
    writeSettingInt(baseSetting::width, frame.width);
    writeSettingInt(baseSetting::height, frame.height);
    contentWriteSettings();
}
