// settings_editor.cpp — asks the host for its editor and has the host start it on the file.
#include "settings_editor.h"

#include "frame_state.h"
#include "host_functions.h"

void editSettings(const char* settingsPath) {
    char editor[FRAME_PATH_SIZE] = "";
    host().GetBlackboxEditor(editor);
    editor[FRAME_PATH_SIZE - 1] = '\0'; // the host fills the buffer; the path must end inside it
    host().BBExecute(nullptr, nullptr, editor, settingsPath, nullptr, SW_SHOWNORMAL, false);
}
