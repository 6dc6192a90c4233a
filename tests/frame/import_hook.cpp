// import_hook.cpp — walks a module's import table and rewrites the matching address slots.
#include "import_hook.h"

namespace {
// Redirects the calls a module makes through its import table. replaceImport goes from the
// module's headers to its import descriptors and through each library's address slots. The loader
// has already put real addresses there, so a slot is matched by function address, not by name.
bool rewriteSlot(FARPROC* slot, FARPROC replacement) {
    DWORD oldProtection = 0;
    if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &oldProtection))
        return false;
    *slot = replacement;
    // Puts the page's former protection back; the call fails without a place for the previous
    // value, so oldProtection serves for both.
    VirtualProtect(slot, sizeof *slot, oldProtection, &oldProtection);
    return true;
}
}

bool replaceImport(HMODULE module, FARPROC original, FARPROC replacement) {
    BYTE* base = reinterpret_cast<BYTE*>(module);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0)
        return false;
    bool replaced = false;
    for (auto* descriptor = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         descriptor->Name != 0; ++descriptor) {
        // Each library's slot array ends with a null entry.
        for (auto* slot = reinterpret_cast<FARPROC*>(base + descriptor->FirstThunk); *slot; ++slot)
            if (*slot == original && rewriteSlot(slot, replacement))
                replaced = true;
    }
    return replaced;
}
