// gdi_audit.h — the hooks through which the owners in owners.h report every drawing object and
// device context they take and give back. Test builds (SKIMLET_GDI_AUDIT) link the frame's
// ledger, which counts what the plugin holds, frame and content alike, and checks through
// GetCurrentObject that nothing is still selected when it is released. Wine frees selected
// bitmaps that Windows would leak, so only this shows it.
// In the product every call compiles to nothing.
#pragma once

#include <windows.h>

struct GdiAuditCounts {
    int liveObjects;     // fonts, brushes, pens and bitmaps the plugin owns right now
    int liveDCs;         // device contexts the plugin holds right now
    int created;         // objects and contexts taken since load
    int released;        // objects and contexts given back since load
    int selectionFaults; // releases of a selected object, or of a context not put back
    LONG offThreadCalls; // objects or contexts taken or given back off the window's thread
};

#ifdef SKIMLET_GDI_AUDIT
void gdiAuditObjectTaken(HGDIOBJ object);
void gdiAuditObjectReleasing(HGDIOBJ object);
void gdiAuditDCTaken(HDC dc);
void gdiAuditDCReleasing(HDC dc);
GdiAuditCounts gdiAuditCounts();
#else
inline void gdiAuditObjectTaken(HGDIOBJ) {}
inline void gdiAuditObjectReleasing(HGDIOBJ) {}
inline void gdiAuditDCTaken(HDC) {}
inline void gdiAuditDCReleasing(HDC) {}
#endif
