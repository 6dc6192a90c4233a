// import_patch.h — redirects a function that a loaded module imports, by rewriting the module's
// import address table: how the host and the tests watch calls whose effect cannot be read back.
#pragma once

#include <windows.h>

// Replaces every import slot of module that holds original; false when none does. Swapping the
// two arguments puts the original back.
bool replaceImport(HMODULE module, FARPROC original, FARPROC replacement);

// Points module's imports of dllName's functionName at replacement. Answers the function it
// replaced, null when dllName is not loaded or module's slots no longer hold that function.
FARPROC routeImport(HMODULE module, const char* dllName, const char* functionName, void* replacement);
