// import_detour.h — points a loaded module's import of one function at a replacement, so the
// host can watch what a plugin hands to the system without touching the plugin's code.
#pragma once

#include <windows.h>

namespace devhost {

// Replaces every import slot of module that holds target (a function of the DLL named
// dllName) with replacement; false when the module imports no such function.
bool routeImport(HMODULE module, const char* dllName, void* target, void* replacement);

} // namespace devhost
