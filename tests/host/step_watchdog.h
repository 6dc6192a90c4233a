// step_watchdog.h — bounds every step of the random drive: a step that outlasts its limit, a
// crash on any thread and an uncaught C++ exception each print the seed, the step number and
// the step itself, then end the process, so a hang or a crash still names what caused it.
#pragma once

#include <windows.h>

#include "kit/owners.h"

#include <cstdint>
#include <string>

class StepWatchdog {
public:
    // One per process: it takes the process's unhandled-exception filter.
    explicit StepWatchdog(uint64_t seed);
    ~StepWatchdog();
    StepWatchdog(const StepWatchdog&) = delete;
    StepWatchdog& operator=(const StepWatchdog&) = delete;

    void begin(int step, const std::string& description, DWORD limitMs);
    void end();
    // Prints what ended the run and the step it ended in, then ends the process with code 3.
    [[noreturn]] void fail(const char* what);

private:
    static DWORD WINAPI watch(void* self);

    const uint64_t seed;
    CriticalSection lock; // guards the step's fields below
    int step = 0;
    std::string description = "setting up";
    DWORD startTick = 0;
    DWORD limitMs = 0; // 0: no step is running
    Handle stop;
    WorkerThread thread; // joined before stop is closed
};
