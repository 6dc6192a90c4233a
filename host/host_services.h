// host_services.h — what the exported host functions need from the runtime.
#pragma once

#include "frame/host_interface.h"

#include <string>

namespace devhost {

const std::string& editorPath();
void recordSticky(HWND window);
void recordExecute(const char* verb, const char* file, const char* arguments, const char* directory,
                   int showCommand, bool started);
// ShowMenu: the menu becomes the last one shown; a person gets the popup, a script the record.
void showPluginMenu(HostMenu* menu);

} // namespace devhost
