// update_worker.h — the background update run: one run at a time, abortable, awaited at
// shutdown. All network work and parsing happen on the worker thread.
#pragma once

#include <windows.h>

#include <cstddef>

// Starts a run unless one is in progress; a request during a run is not queued. While a stop
// waits the request is deferred (see takeDeferredStart); after shutdown has begun it is refused.
void startUpdate();
// Aborts a running download and waits until the worker thread has ended, delivering messages
// sent to this thread meanwhile (the worker may be sending a broadcast through the host). Safe
// to re-enter from what it delivers: a nested stop waits for the same thread.
void stopUpdate();
// True while stopUpdate waits. Work that the wait delivers and that would reconfigure the
// worker is left to the code that owns the wait.
bool updateStopWaiting();
// True from the start of contentShutdown until resetUpdateWorker: no timer, no run.
bool updateShutdownBegun();
// Whether a start was asked for while the latest stop waited; forgets it.
bool takeDeferredStart();
// At the plugin's start: forgets the previous shutdown and any deferred start.
void resetUpdateWorker();
// The update timer's callback: starts a run when timer updates are switched on.
void CALLBACK updateTimerProc(HWND window, UINT message, UINT_PTR timerId, DWORD time);
// True from startUpdate until the run's thread no longer touches shared data.
bool updateRunning();

// The new-item command for the notification plugin. Double quotes in the caption and title
// become apostrophes, so that a downloaded title cannot end the quoted argument; what does not
// fit in the buffer is cut from the end, keeping the closing quote.
constexpr size_t newItemCommandSize = 1024;
void formatNewItemCommand(char (&command)[newItemCommandSize], HWND window, const char* caption, const char* title);
