// gdi_audit.h — the hook through which the owners in owners.h report every drawing object and
// device context they take and give back. A test installs a table of callbacks (a ledger that
// counts what the plugin holds and checks through GetCurrentObject that nothing is still
// selected when it is released: Wine frees selected bitmaps that Windows would leak, so only
// this shows it). In the product no table is installed and each report is one test of a null.
#pragma once

#include <windows.h>

struct GdiAuditHooks {
    void (*objectTaken)(HGDIOBJ object);     // after it was made; null when making it failed
    void (*objectReleasing)(HGDIOBJ object); // before it is deleted
    void (*dcTaken)(HDC dc);
    void (*dcReleasing)(HDC dc);
};

// Set before the first owner it should see takes anything, and before any other thread runs:
// the owners read it without a lock.
extern const GdiAuditHooks* gdiAuditHooks;

// Each passes the report on to the installed table, if any. Out of line: the product pays one
// call a report, not the test at every place an owner is made or given back.
void gdiAuditObjectTaken(HGDIOBJ object);
void gdiAuditObjectReleasing(HGDIOBJ object);
void gdiAuditDCTaken(HDC dc);
void gdiAuditDCReleasing(HDC dc);

// Reports the object's release, then deletes it: one call where a drawing object's owner lets go.
void deleteGdiObject(HGDIOBJ object);
