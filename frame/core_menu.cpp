// core_menu.cpp — builds the main menu through the host on every right click.
#include "core_menu.h"


#include "kit/bounded_format.h"

#include "content_hooks.h"
#include "host_functions.h"
#include "identity.h"

namespace {
// An id that does not fit is left empty rather than cut into another menu's id.
void composeMenuId(char (&id)[MENU_ID_SIZE], const char* format) {
    formatInto(id, sizeof id, format, identityNames().name);
}
}

void showCoreMenu() {
    const HostFunctions& api = host();
    const CommandTexts& commands = commandTexts();
    char id[MENU_ID_SIZE];

    composeMenuId(id, "%s_IDMain");
    HostMenu* mainMenu = api.MakeNamedMenu(identityNames().name, id, true);
    if (contentMenu(mainMenu))
        api.MakeMenuNOP(mainMenu, nullptr);

    composeMenuId(id, "%s_IDSettings");
    HostMenu* settingsMenu = api.MakeNamedMenu("Settings", id, true);
    api.MakeMenuItem(settingsMenu, "read settings", commands.settingsRead, false);
    api.MakeMenuItem(settingsMenu, "write settings", commands.settingsWrite, false);
    api.MakeMenuItem(settingsMenu, "edit settings", commands.settingsEdit, false);
    api.MakeSubmenu(mainMenu, settingsMenu, "Settings");

    api.MakeMenuItem(mainMenu, "About", commands.about, false);
    api.ShowMenu(mainMenu);
}
