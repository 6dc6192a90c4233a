// core_menu.h — the plugin's main menu: its title, the content's entries, the settings
// submenu and the About item.
#pragma once

enum { MENU_ID_SIZE = 1000 };

// Builds the main menu anew and has the host show it; the frame keeps no menu handle.
void showCoreMenu();
