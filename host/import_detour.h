// import_detour.h — redirects one function that a loaded module imports, by rewriting the
// module's import address table: the host's way of watching what a plugin asks of Windows.
#pragma once

#include <windows.h>

namespace devhost {

// Points every import of dllName's functionName in module at replacement; false when the
// module does not import it.
bool detourImport(HMODULE module, const char* dllName, const char* functionName, void* replacement);

} // namespace devhost
