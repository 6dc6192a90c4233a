// host_exports.h — the host functions, exported from the program under their plain names so
// that a plugin finds them with GetProcAddress on the program's module.
#pragma once

#include "frame/host_interface.h"

#define DEVHOST_EXPORT __declspec(dllexport)

#define DEVHOST_DECLARE_EXPORT(name, result, parameters) DEVHOST_EXPORT result name parameters;
extern "C" {
HOST_FUNCTION_LIST(DEVHOST_DECLARE_EXPORT)
}
#undef DEVHOST_DECLARE_EXPORT
