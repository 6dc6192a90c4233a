// step_watchdog.cpp — the watching thread, the crash filter and the terminate handler.
#include "step_watchdog.h"

#include <cstdio>
#include <exception>

namespace {

// Ends the process with a report when a step runs too long, crashes or lets an exception escape.
// begin() and end() set and clear the limit under the lock, and a thread started by the
// constructor compares it with the clock. The crash filter and the terminate handler cannot be
// handed an object, so they reach fail() through active.
StepWatchdog* active = nullptr;
char crashText[64];

LONG WINAPI reportCrash(EXCEPTION_POINTERS* exception) {
    std::snprintf(crashText, sizeof crashText, "CRASH (exception 0x%08lx at %p)",
                  exception->ExceptionRecord->ExceptionCode, exception->ExceptionRecord->ExceptionAddress);
    active->fail(crashText);
}

void reportTerminate() { active->fail("CRASH (uncaught C++ exception)"); }

} // namespace

StepWatchdog::StepWatchdog(uint64_t runSeed) : seed(runSeed), stop(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    // Set before the handlers are installed, since both go straight through it.
    active = this;
    SetUnhandledExceptionFilter(reportCrash);
    std::set_terminate(reportTerminate);
    thread.start(&StepWatchdog::watch, this);
}

StepWatchdog::~StepWatchdog() {
    SetEvent(stop.get());
    thread.join();
    SetUnhandledExceptionFilter(nullptr);
    active = nullptr;
}

void StepWatchdog::begin(int number, const std::string& text, DWORD limit) {
    SectionHold hold(lock);
    step = number;
    description = text;
    startTick = GetTickCount();
    limitMs = limit;
}

void StepWatchdog::end() {
    SectionHold hold(lock);
    limitMs = 0;
}

void StepWatchdog::fail(const char* what) {
    // The crash may have struck while the lock was held; the fields are read as they are then.
    const DWORD elapsed = GetTickCount() - startTick;
    std::fflush(stdout);
    std::fprintf(stderr,
                 "random drive: %s at seed %llu step %d, %lu ms into it\n  step %d: %s\n"
                 "  replay: SKIMLET_RANDOM_SEED=%llu SKIMLET_RANDOM_STEPS=%d\n",
                 what, static_cast<unsigned long long>(seed), step, elapsed, step, description.c_str(),
                 static_cast<unsigned long long>(seed), step);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    // Keeps the function from returning while the process goes down, as noreturn promises.
    for (;;)
        Sleep(INFINITE);
}

DWORD WINAPI StepWatchdog::watch(void* self) {
    auto* watchdog = static_cast<StepWatchdog*>(self);
    // The wait doubles as the polling interval, so a hang is noticed up to about 100 ms late.
    while (WaitForSingleObject(watchdog->stop.get(), 100) == WAIT_TIMEOUT) {
        bool late;
        {
            SectionHold hold(watchdog->lock);
            // Unsigned subtraction stays right when the tick count wraps to 0.
            late = watchdog->limitMs != 0 && GetTickCount() - watchdog->startTick > watchdog->limitMs;
        }
        if (late)
            watchdog->fail("HANG (the step outlasted its limit)");
    }
    return 0;
}
