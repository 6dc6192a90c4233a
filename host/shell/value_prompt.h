// value_prompt.h — the small modal box that asks a person for a menu item's number or text.
#pragma once

#include <windows.h>

#include <string>

namespace devhost {

// Shows value for editing under the caption title; true with the edited text on OK.
bool promptForValue(HWND owner, const std::string& title, std::string& value);

} // namespace devhost
