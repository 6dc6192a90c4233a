// host_functions.cpp — owns the table of host functions and fills it from the loading program.
#include "host_functions.h"

namespace {
HostFunctions table; // written only by a successful resolve, on the host's thread

template <class Fn> bool lookUp(HMODULE program, const char* name, Fn& slot, const char** missingName) {
    slot = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(program, name)));
    if (slot)
        return true;
    *missingName = name;
    return false;
}
}

bool resolveHostFunctions(const char** missingName) {
    HMODULE program = GetModuleHandleA(nullptr);
    HostFunctions found{};
    // Stops at the first gap so that the name reported is the first one missing.
    bool complete = lookUp(program, "GetBBWnd", found.GetBBWnd, missingName) &&
                    lookUp(program, "ReadInt", found.ReadInt, missingName) &&
                    lookUp(program, "ReadBool", found.ReadBool, missingName) &&
                    lookUp(program, "ReadColor", found.ReadColor, missingName) &&
                    lookUp(program, "ReadString", found.ReadString, missingName) &&
                    lookUp(program, "WriteInt", found.WriteInt, missingName) &&
                    lookUp(program, "WriteBool", found.WriteBool, missingName) &&
                    lookUp(program, "WriteString", found.WriteString, missingName) &&
                    lookUp(program, "GetSettingPtr", found.GetSettingPtr, missingName) &&
                    lookUp(program, "CreateStyleFont", found.CreateStyleFont, missingName) &&
                    lookUp(program, "MakeStyleGradient", found.MakeStyleGradient, missingName) &&
                    lookUp(program, "MakeNamedMenu", found.MakeNamedMenu, missingName) &&
                    lookUp(program, "MakeMenuItem", found.MakeMenuItem, missingName) &&
                    lookUp(program, "MakeMenuItemInt", found.MakeMenuItemInt, missingName) &&
                    lookUp(program, "MakeMenuItemString", found.MakeMenuItemString, missingName) &&
                    lookUp(program, "MakeMenuNOP", found.MakeMenuNOP, missingName) &&
                    lookUp(program, "MakeSubmenu", found.MakeSubmenu, missingName) &&
                    lookUp(program, "ShowMenu", found.ShowMenu, missingName) &&
                    lookUp(program, "MakeSticky", found.MakeSticky, missingName) &&
                    lookUp(program, "GetBlackboxEditor", found.GetBlackboxEditor, missingName) &&
                    lookUp(program, "BBExecute", found.BBExecute, missingName);
    if (!complete)
        return false;
    table = found;
    return true;
}

const HostFunctions& host() {
    return table;
}
