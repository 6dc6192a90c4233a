// feed_updates.h — the content's side of the update worker: what a run is given, what its
// reports do, the update timer, and the stop at shutdown.
#pragma once

#include <windows.h>

#include <cstdint>

// The "timerUpdate" switch: taken from the settings by their read, flipped by the "timerupdate"
// command, stored by the settings write.
bool timerUpdateOn();
void setTimerUpdate(bool on);
// Arms the update timer anew, for a tick every minutes minutes; the timer armed before is killed.
void armUpdateTimer(int32_t minutes);
// The armed update timer, 0 when none is.
UINT_PTR updateTimerId();

// Starts a run over the plugin's feeds, announcing new items when "popupNotify" is on; see
// startUpdate for when a start is deferred or refused.
void startFeedUpdate();
// The update timer's callback: starts a run when timer updates are switched on.
void CALLBACK updateTimerProc(HWND window, UINT message, UINT_PTR timerId, DWORD time);
