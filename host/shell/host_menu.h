// host_menu.h — menus built through the Make* calls: the tree, its text form, choosing an
// entry by its path, and the real popup menu for a person.
#pragma once

#include "frame/host_interface.h"

#include <memory>
#include <string>
#include <vector>

namespace devhost {
enum class MenuItemKind { Command, Integer, Text, Separator, Label, Submenu };
} // namespace devhost

// The host's menu records; the plugin sees them only as handles.
struct HostMenuItem {
    devhost::MenuItemKind kind;
    std::string title;
    std::string command;
    bool checked = false;
    int value = 0, minimum = 0, maximum = 0; // Integer items
    std::string text;                       // Text items: the current text
    HostMenu* submenu = nullptr;             // Submenu items; owned by the menu pool
};

struct HostMenu {
    std::string title;
    std::string id;
    std::vector<std::unique_ptr<HostMenuItem>> items;
};

namespace devhost {

HostMenu* makeMenu(const char* title, const char* id);
HostMenuItem* addMenuItem(HostMenu* menu, std::unique_ptr<HostMenuItem> item);

// ShowMenu: the menu being shown replaces the last one, and every menu not hung into it is freed.
void recordShownMenu(HostMenu* shown);
void freeAllMenus(); // the count of shown menus starts again
HostMenu* lastShownMenu();
int menusShown(); // ShowMenu calls, a null menu included

std::string menuTreeText(const HostMenu& menu);
std::string lastMenuTree(); // empty when no menu has been shown
// "Settings > write settings" gives {"Settings", "write settings"}; blanks around titles dropped.
std::vector<std::string> splitMenuPath(const std::string& path);

// Finds the entry named by titles (top-level title first, down through submenus) and composes
// the broadcast it sends: the command, or for number and text items the command, a blank and
// value (numbers limited to the item's range). False with a reason when no entry can be chosen.
bool menuCommandForPath(const HostMenu& menu, const std::vector<std::string>& titles, const char* value,
                        std::string& command, std::string& error);

// Shows menu as a popup at the cursor, owned by window; asks for the value of a number or text
// item. True with the command to broadcast when the person chose an entry.
bool trackMenu(const HostMenu& menu, HWND owner, std::string& command);

} // namespace devhost
