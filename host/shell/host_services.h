// host_services.h — what the exported host functions need from the runtime that composes them.
#pragma once

#include "frame/host_interface.h"

#include <string>

namespace devhost {

const std::string& editorPath();
// ShowMenu: the menu becomes the last one shown; a person gets the popup, a script the record.
void showPluginMenu(HostMenu* menu);

} // namespace devhost
