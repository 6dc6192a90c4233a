// gdi_ledger.h — a test's ledger of the drawing objects and device contexts a plugin holds,
// installed into the owners' audit hook. It counts frame and content alike, and everything else
// in the same module that takes its objects through the owners.
#pragma once

#include <windows.h>

struct GdiAuditCounts {
    int liveObjects;     // fonts, brushes, pens and bitmaps the plugin owns right now
    int liveDCs;         // device contexts the plugin holds right now
    int created;         // objects and contexts taken since the ledger was installed
    int released;        // objects and contexts given back since the ledger was installed
    int selectionFaults; // releases of a selected object, or of a context not put back
    LONG offThreadCalls; // objects or contexts taken or given back off the window's thread
};

// Before the first owner the ledger should see takes anything: an object taken unseen and
// given back later counts as a fault. watchedWindow answers the window on whose thread alone
// objects may be taken and given back, or null while there is none.
void installGdiLedger(HWND (*watchedWindow)());
GdiAuditCounts gdiAuditCounts();
