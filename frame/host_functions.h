// host_functions.h — the host's functions as the plugin calls them, looked up by name in the
// program that loaded the plugin, so one unchanged library runs in any host.
#pragma once

#include "host_interface.h"

#define HOST_FUNCTION_SLOT(name, result, parameters) name##Fn name;
struct HostFunctions {
    HOST_FUNCTION_LIST(HOST_FUNCTION_SLOT)
};
#undef HOST_FUNCTION_SLOT

// Looks every function up in the loading program. Answers false and names the first missing
// one in missingName when any is absent; the table is then left as it was.
bool resolveHostFunctions(const char** missingName);

// The table of the last successful resolve; all null before it.
const HostFunctions& host();
