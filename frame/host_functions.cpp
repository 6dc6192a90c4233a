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
#define LOOK_UP_HOST_FUNCTION(name, result, parameters) &&lookUp(program, #name, found.name, missingName)
    bool complete = true HOST_FUNCTION_LIST(LOOK_UP_HOST_FUNCTION);
#undef LOOK_UP_HOST_FUNCTION
    if (!complete)
        return false;
    table = found;
    return true;
}

const HostFunctions& host() {
    return table;
}
