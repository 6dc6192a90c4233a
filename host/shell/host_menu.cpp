// host_menu.cpp — the menu pool, the tree as text, choosing by path and the popup menu.
#include "host/shell/host_menu.h"

#include "host/shell/rc_settings.h"
#include "host/shell/value_prompt.h"
#include "kit/owners.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace devhost {
namespace {

// Keeps the menus that plugins build and turns a choice in them into a broadcast command. The pool
// owns each HostMenu, and submenu links are bare pointers into it. Menus gather there until
// recordShownMenu keeps just the tree being shown and frees the rest. That tree can be printed as
// text, searched by a path of titles, or copied into a native popup. The path search and the popup
// build their commands with the same helpers, so numbers are limited alike in both.
std::vector<std::unique_ptr<HostMenu>> pool; // every menu not yet freed, in creation order
HostMenu* shownMenu = nullptr;
int shownCount = 0;

void collectReachable(HostMenu* menu, std::set<HostMenu*>& reached) {
    // A failed insert means the menu was already visited, which ends the walk when menus are
    // shared or link back to themselves.
    if (!menu || !reached.insert(menu).second)
        return;
    for (const auto& item : menu->items)
        collectReachable(item->submenu, reached);
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

void appendTree(const HostMenu& menu, int depth, std::string& out) {
    std::string indent(static_cast<size_t>(depth) * 2, ' ');
    for (const auto& item : menu.items) {
        out += indent;
        switch (item->kind) {
        case MenuItemKind::Command:
            out += std::string("item ") + (item->checked ? "[x] " : "[ ] ") + quoted(item->title) + " -> " +
                   quoted(item->command);
            break;
        case MenuItemKind::Integer:
            out += "number " + quoted(item->title) + " = " + std::to_string(item->value) + " (" +
                   std::to_string(item->minimum) + ".." + std::to_string(item->maximum) + ") -> " +
                   quoted(item->command);
            break;
        case MenuItemKind::Text:
            out += "text " + quoted(item->title) + " = " + quoted(item->text) + " -> " + quoted(item->command);
            break;
        case MenuItemKind::Separator:
            out += "separator";
            break;
        case MenuItemKind::Label:
            out += "label " + quoted(item->title);
            break;
        case MenuItemKind::Submenu:
            // The brackets hold the id of the linked menu and stay empty when no menu is attached.
            // Its entries follow one level deeper.
            out += "submenu " + quoted(item->title) + " [" + (item->submenu ? item->submenu->id : "") + "]";
            break;
        }
        out += "\n";
        if (item->kind == MenuItemKind::Submenu && item->submenu)
            appendTree(*item->submenu, depth + 1, out);
    }
}

std::string commandWithValue(const HostMenuItem& item, const std::string& value) {
    return item.command + " " + value;
}

// Number items keep their value inside the item's range, as a slider would.
std::string limitedNumber(const HostMenuItem& item, int number) {
    // With a range of 0..10, 15 becomes 10 and -3 becomes 0. A range whose minimum exceeds its
    // maximum is taken as no limit, and the number passes unchanged.
    if (item.minimum <= item.maximum)
        number = std::max(item.minimum, std::min(item.maximum, number));
    return std::to_string(number);
}

// Fills native from menu, going down into submenus. All levels share one byId list, so command ids
// are unique across the whole popup and lead straight back to the item. Separators, labels and
// submenus leave through continue and get no id.
void appendNative(HMENU native, const HostMenu& menu, std::vector<const HostMenuItem*>& byId) {
    for (const auto& item : menu.items) {
        std::string label = item->title;
        switch (item->kind) {
        case MenuItemKind::Separator:
            AppendMenuA(native, MF_SEPARATOR, 0, nullptr);
            continue;
        case MenuItemKind::Label:
            AppendMenuA(native, MF_STRING | MF_GRAYED, 0, label.c_str());
            continue;
        case MenuItemKind::Submenu: {
            HMENU child = CreatePopupMenu();
            if (item->submenu)
                appendNative(child, *item->submenu, byId);
            // The parent menu owns child from here on and destroys it with itself.
            AppendMenuA(native, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(child), label.c_str());
            continue;
        }
        case MenuItemKind::Integer:
            label += ": " + std::to_string(item->value);
            break;
        case MenuItemKind::Text:
            label += ": " + item->text;
            break;
        case MenuItemKind::Command:
            break;
        }
        // Pushing first makes the id the item's position counted from 1: the first entry gets id 1
        // and sits at byId[0]. Id 0 must stay unused, since TrackPopupMenu returns 0 when nothing
        // is chosen.
        byId.push_back(item.get());
        AppendMenuA(native, MF_STRING | (item->checked ? MF_CHECKED : 0u), byId.size(), label.c_str());
    }
}

} // namespace

HostMenu* makeMenu(const char* title, const char* id) {
    auto menu = std::make_unique<HostMenu>();
    menu->title = title ? title : "";
    menu->id = id ? id : "";
    pool.push_back(std::move(menu));
    // The pointer survives later growth of the pool, because the vector moves the unique_ptrs and
    // not the menus. It ends when recordShownMenu or freeAllMenus drops the menu.
    return pool.back().get();
}

// Takes ownership of item in either case: with a null menu the item is destroyed on return and the
// caller gets null.
HostMenuItem* addMenuItem(HostMenu* menu, std::unique_ptr<HostMenuItem> item) {
    if (!menu)
        return nullptr;
    menu->items.push_back(std::move(item));
    return menu->items.back().get();
}

void recordShownMenu(HostMenu* shown) {
    ++shownCount;
    std::set<HostMenu*> reached;
    // The reachable set has to be complete before anything is erased, since the walk reads the
    // menus themselves. A null shown leaves the set empty, so the whole pool is freed.
    collectReachable(shown, reached);
    pool.erase(std::remove_if(pool.begin(), pool.end(),
                              [&](const std::unique_ptr<HostMenu>& menu) { return !reached.count(menu.get()); }),
               pool.end());
    shownMenu = shown && reached.count(shown) ? shown : nullptr;
}

void freeAllMenus() {
    pool.clear();
    shownMenu = nullptr;
    shownCount = 0;
}

HostMenu* lastShownMenu() { return shownMenu; }

int menusShown() { return shownCount; }

std::string menuTreeText(const HostMenu& menu) {
    std::string out = "menu " + quoted(menu.title) + " [" + menu.id + "]\n";
    appendTree(menu, 1, out);
    return out;
}

std::string lastMenuTree() { return shownMenu ? menuTreeText(*shownMenu) : std::string(); }

std::vector<std::string> splitMenuPath(const std::string& path) {
    std::vector<std::string> titles;
    size_t start = 0;
    // The <= lets an empty last title through: "A >" gives "A" and "", and an empty path gives one
    // empty title. The loop ends because start moves past path.size() after the last piece.
    while (start <= path.size()) {
        size_t end = path.find('>', start);
        if (end == std::string::npos)
            end = path.size();
        std::string title = path.substr(start, end - start);
        size_t first = title.find_first_not_of(" \t");
        size_t last = title.find_last_not_of(" \t");
        titles.push_back(first == std::string::npos ? std::string() : title.substr(first, last - first + 1));
        start = end + 1;
    }
    return titles;
}

// Goes down one menu level per title and composes the command at the last one. Each title but the
// last must name a submenu with a menu attached, and the last must name an entry that can be
// chosen. On failure, error is set and command is left as it was.
bool menuCommandForPath(const HostMenu& menu, const std::vector<std::string>& titles, const char* value,
                        std::string& command, std::string& error) {
    if (titles.empty()) {
        error = "empty menu path";
        return false;
    }
    const HostMenu* level = &menu;
    for (size_t depth = 0; depth < titles.size(); ++depth) {
        const HostMenuItem* found = nullptr;
        for (const auto& item : level->items) {
            // Titles must match exactly, case included, and the first of several equal titles
            // wins. Separators are passed over, so an empty title cannot select one.
            if (item->kind != MenuItemKind::Separator && item->title == titles[depth]) {
                found = item.get();
                break;
            }
        }
        if (!found) {
            error = "no entry " + quoted(titles[depth]) + " in menu " + quoted(level->title);
            return false;
        }
        bool last = depth + 1 == titles.size();
        if (found->kind == MenuItemKind::Submenu) {
            if (last || !found->submenu) {
                error = quoted(titles[depth]) + " is a submenu, not an entry";
                return false;
            }
            level = found->submenu;
            continue;
        }
        if (!last) {
            error = quoted(titles[depth]) + " has no submenu";
            return false;
        }
        switch (found->kind) {
        case MenuItemKind::Command:
            // Null means that no value was given; an empty string counts as a value and is refused
            // here too.
            if (value) {
                error = quoted(titles[depth]) + " takes no value";
                return false;
            }
            command = found->command;
            return true;
        case MenuItemKind::Integer: {
            int number;
            if (!value || !parseRcInt(value, number)) {
                error = quoted(titles[depth]) + " needs a whole number";
                return false;
            }
            // For a command "set width" with range 1..50, the value "80" gives "set width 50".
            command = commandWithValue(*found, limitedNumber(*found, number));
            return true;
        }
        case MenuItemKind::Text:
            if (!value) {
                error = quoted(titles[depth]) + " needs a text";
                return false;
            }
            command = commandWithValue(*found, value);
            return true;
        // Labels end here: they can be found by title but have no command to send.
        default:
            error = quoted(titles[depth]) + " cannot be chosen";
            return false;
        }
    }
    error = "empty menu path";
    return false;
}

// Builds a native copy of the tree, waits for the choice and maps the returned id back to its
// item. menu must stay alive until this returns, because byId holds bare pointers into it while
// the popup and the value prompt are open.
bool trackMenu(const HostMenu& menu, HWND owner, std::string& command) {
    Menu popup(CreatePopupMenu());
    HMENU native = popup.get();
    if (!native)
        return false;
    std::vector<const HostMenuItem*> byId;
    if (!menu.title.empty()) {
        AppendMenuA(native, MF_STRING | MF_GRAYED, 0, menu.title.c_str());
        AppendMenuA(native, MF_SEPARATOR, 0, nullptr);
    }
    appendNative(native, menu, byId);

    POINT at;
    GetCursorPos(&at);
    SetForegroundWindow(owner); // else the popup does not close when the person clicks elsewhere
    // TPM_RETURNCMD makes the call return the chosen id, and TPM_NONOTIFY keeps menu notifications
    // from owner. A result of 0 means the popup was dismissed or failed.
    UINT chosen = static_cast<UINT>(
        TrackPopupMenu(native, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, owner, nullptr));
    // The native menu is no longer needed once the id is known, so it is destroyed before a prompt
    // may open. byId refers to the host's items and stays usable.
    popup.reset();
    if (chosen == 0 || chosen > byId.size())
        return false;

    const HostMenuItem& item = *byId[chosen - 1];
    if (item.kind == MenuItemKind::Command) {
        command = item.command;
        return true;
    }
    // The prompt starts from the item's current value. The item itself is not changed here; the
    // new value travels in the command alone.
    std::string value = item.kind == MenuItemKind::Integer ? std::to_string(item.value) : item.text;
    if (!promptForValue(owner, item.title, value))
        return false;
    if (item.kind == MenuItemKind::Integer) {
        int number;
        // Text that does not parse as a number counts as no choice, so nothing is broadcast.
        if (!parseRcInt(value, number))
            return false;
        value = limitedNumber(item, number);
    }
    command = commandWithValue(item, value);
    return true;
}

} // namespace devhost
