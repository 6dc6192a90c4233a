// import_patch.cpp — walks a mapped image's import descriptors and rewrites the matching slots.
#include "host/probes/import_patch.h"

namespace {

// Redirects a loaded module's calls by overwriting function addresses in its import table.
// routeImport looks up the current export by name, replaceImport compares that address with each
// slot, and rewriteSlot stores the new pointer. Only the given module's slots change, so other
// modules keep calling the original.
bool rewriteSlot(FARPROC* slot, FARPROC replacement) {
    DWORD protection = 0;
    if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection))
        return false;
    *slot = replacement;
    // VirtualProtect fails without a valid pointer for the old protection, so the same variable is
    // reused to receive it.
    VirtualProtect(slot, sizeof *slot, protection, &protection);
    return true;
}

} // namespace

bool replaceImport(HMODULE module, FARPROC original, FARPROC replacement) {
    if (!module || !original)
        return false;
    auto base = reinterpret_cast<BYTE*>(module);
    auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE)
        return false;
    auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0)
        return false;
    bool replaced = false;
    for (auto descriptor = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         descriptor->Name != 0; ++descriptor) {
        // The loader has filled FirstThunk with resolved addresses ending in a null, so comparing
        // addresses also finds functions imported by ordinal.
        for (auto slot = reinterpret_cast<FARPROC*>(base + descriptor->FirstThunk); *slot; ++slot)
            if (*slot == original && rewriteSlot(slot, replacement))
                replaced = true;
    }
    return replaced;
}

FARPROC routeImport(HMODULE module, const char* dllName, const char* functionName, void* replacement) {
    HMODULE exporter = GetModuleHandleA(dllName);
    FARPROC original = exporter ? GetProcAddress(exporter, functionName) : nullptr;
    // A null original, from an unloaded DLL or an unknown export, is refused by replaceImport.
    if (!replaceImport(module, original, reinterpret_cast<FARPROC>(replacement)))
        return nullptr;
    return original;
}
