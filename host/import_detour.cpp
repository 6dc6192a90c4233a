// import_detour.cpp — walks a module's import descriptors and rewrites the matching slots.
#include "host/import_detour.h"

#include <cstdint>

namespace devhost {

// Finds slots by the address they hold, not by function name: the loader has already filled the
// table at FirstThunk, so imports by name and by ordinal match alike. The target must therefore be
// the address the loader resolved. The walk goes on after a match, which covers a DLL listed in
// several descriptors, and only this module's calls through its import table are redirected.
bool routeImport(HMODULE module, const char* dllName, void* target, void* replacement) {
    auto base = reinterpret_cast<uint8_t*>(module);
    auto dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    if (!module || !target || dos->e_magic != IMAGE_DOS_SIGNATURE)
        return false;
    auto nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0)
        return false;
    bool routed = false;
    for (auto descriptor = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         descriptor->Name != 0; ++descriptor) {
        if (_stricmp(reinterpret_cast<const char*>(base + descriptor->Name), dllName) != 0)
            continue;
        for (auto thunk = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->FirstThunk); thunk->u1.Function;
             ++thunk) {
            if (reinterpret_cast<void*>(thunk->u1.Function) != target)
                continue;
            DWORD protection;
            // The import table may be read-only, so the slot is made writable just for the store
            // and its former protection is put back afterwards.
            if (!VirtualProtect(&thunk->u1.Function, sizeof thunk->u1.Function, PAGE_READWRITE, &protection))
                return false;
            thunk->u1.Function = reinterpret_cast<decltype(thunk->u1.Function)>(replacement);
            VirtualProtect(&thunk->u1.Function, sizeof thunk->u1.Function, protection, &protection);
            routed = true;
        }
    }
    return routed;
}

} // namespace devhost
