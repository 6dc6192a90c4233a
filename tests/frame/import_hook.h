// import_hook.h — redirects one imported function of a module to a replacement, so that a
// test can watch calls whose effect cannot be read back (layered windows under Xvfb).
#pragma once

#include <windows.h>

// Replaces every import slot of module that holds original; false when none does.
bool replaceImport(HMODULE module, FARPROC original, FARPROC replacement);
