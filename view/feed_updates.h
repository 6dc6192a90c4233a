// feed_updates.h — the content's side of the update worker: what a run is given, what its
// reports do, the update timer, and the stop at shutdown.
#pragma once

#include <windows.h>

// Starts a run over the plugin's feeds, announcing new items when "popupNotify" is on; see
// startUpdate for when a start is deferred or refused.
void startFeedUpdate();
// The update timer's callback: starts a run when timer updates are switched on.
void CALLBACK updateTimerProc(HWND window, UINT message, UINT_PTR timerId, DWORD time);
