// broadcast_dispatch.cpp — recognises the commands of one broadcast by prefix tests in a fixed
// order, so that one text can carry several commands back to back.
#include "broadcast_dispatch.h"

#include <windows.h>

#include "about_box.h"
#include "base_settings.h"
#include "content_hooks.h"
#include "frame_state.h"
#include "identity.h"
#include "settings_editor.h"
#include "window_placement.h"

void dispatchBroadcast(const char* text) {
    if (!text)
        return;
    const PluginFrameState& frame = frameView();
    const CommandTexts& commands = commandTexts();
    const char* cursor = text;

    // Consumed even while pluginToggle is off; the window then keeps its visibility.
    if (consumePrefix(&cursor, "@BBShowPlugins") && frame.pluginToggle)
        ShowWindow(frame.window, SW_SHOW);
    if (consumePrefix(&cursor, "@BBHidePlugins") && frame.pluginToggle)
        ShowWindow(frame.window, SW_HIDE);
    if (consumePrefix(&cursor, commands.show))
        ShowWindow(frame.window, SW_SHOW);
    if (consumePrefix(&cursor, commands.hide))
        ShowWindow(frame.window, SW_HIDE);
    if (consumePrefix(&cursor, commands.toggle))
        ShowWindow(frame.window, IsWindowVisible(frame.window) ? SW_HIDE : SW_SHOW);
    if (consumePrefix(&cursor, commands.settingsRead)) {
        readBaseSettings();
        applyPlacement();
    }
    if (consumePrefix(&cursor, commands.settingsWrite))
        writeBaseSettings();
    if (consumePrefix(&cursor, commands.settingsEdit))
        editSettings(frame.settingsPath);
    if (consumePrefix(&cursor, commands.about))
        showAboutBox();
    if (consumePrefix(&cursor, commandPrefix()))
        contentCommand(cursor);
}
