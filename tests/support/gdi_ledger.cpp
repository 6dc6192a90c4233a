// gdi_ledger.cpp — a test's ledger of the plugin's drawing objects and device contexts.
// Everything it watches lives on the window thread, so the ledger needs no lock; a call from
// another thread is itself recorded as a fault.
#include "tests/support/gdi_ledger.h"

#include "kit/gdi_audit.h"

namespace {
enum { LEDGER_SIZE = 64 };

struct HeldDC {
    HDC dc;
    HGDIOBJ firstBitmap; // what the context held when taken; must be back at release
    HGDIOBJ firstFont;
    HGDIOBJ firstPen;
};

HGDIOBJ objects[LEDGER_SIZE];
HeldDC contexts[LEDGER_SIZE];
GdiAuditCounts counts;
HWND (*watched)() = nullptr;

void checkThread() {
    HWND window = watched();
    if (window && GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId())
        InterlockedIncrement(&counts.offThreadCalls);
}

bool selectedSomewhere(HGDIOBJ object) {
    for (const HeldDC& held : contexts)
        if (held.dc && (GetCurrentObject(held.dc, OBJ_BITMAP) == object || GetCurrentObject(held.dc, OBJ_FONT) == object ||
                        GetCurrentObject(held.dc, OBJ_BRUSH) == object || GetCurrentObject(held.dc, OBJ_PEN) == object))
            return true;
    return false;
}

void objectTaken(HGDIOBJ object) {
    checkThread();
    if (!object)
        return;
    for (HGDIOBJ& slot : objects)
        if (!slot) {
            slot = object;
            ++counts.liveObjects;
            ++counts.created;
            return;
        }
    ++counts.selectionFaults; // more held at once than the plugin ever needs: count it as a fault
}

void objectReleasing(HGDIOBJ object) {
    checkThread();
    if (!object)
        return;
    if (selectedSomewhere(object))
        ++counts.selectionFaults;
    for (HGDIOBJ& slot : objects)
        if (slot == object) {
            slot = nullptr;
            --counts.liveObjects;
            ++counts.released;
            return;
        }
    ++counts.selectionFaults; // released something never taken
}

void dcTaken(HDC dc) {
    checkThread();
    if (!dc)
        return;
    for (HeldDC& held : contexts)
        if (!held.dc) {
            held = {dc, GetCurrentObject(dc, OBJ_BITMAP), GetCurrentObject(dc, OBJ_FONT), GetCurrentObject(dc, OBJ_PEN)};
            ++counts.liveDCs;
            ++counts.created;
            return;
        }
    ++counts.selectionFaults;
}

void dcReleasing(HDC dc) {
    checkThread();
    if (!dc)
        return;
    for (HeldDC& held : contexts)
        if (held.dc == dc) {
            if (GetCurrentObject(dc, OBJ_BITMAP) != held.firstBitmap || GetCurrentObject(dc, OBJ_FONT) != held.firstFont ||
                GetCurrentObject(dc, OBJ_PEN) != held.firstPen)
                ++counts.selectionFaults;
            held = {};
            --counts.liveDCs;
            ++counts.released;
            return;
        }
    ++counts.selectionFaults;
}

const GdiAuditHooks ledger = {objectTaken, objectReleasing, dcTaken, dcReleasing};
}

void installGdiLedger(HWND (*watchedWindow)()) {
    watched = watchedWindow;
    gdiAuditHooks = &ledger;
}

GdiAuditCounts gdiAuditCounts() {
    return counts;
}
