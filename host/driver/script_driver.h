// script_driver.h — runs the steps of a host script, one per line (see README.md).
#pragma once

#include "host/host_runtime.h"

#include <cstdio>
#include <vector>

namespace devhost {

// Reads steps from input until its end or a "quit" step; every step that fails is reported on
// stderr. Answers the number of failed steps.
int runScript(FILE* input, std::vector<Plugin>& plugins);

// The usage text of the steps, one "  NAME ARGUMENTS  SUMMARY" line per step.
void printScriptSteps(FILE* output);

// Stops every started plugin, printing "endPlugin PATH: RESULT"; answers the number of stops
// that failed (an answer of 0 or a missing endPlugin).
int stopPlugins(std::vector<Plugin>& plugins);

} // namespace devhost
