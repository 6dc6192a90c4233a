// gdi_audit.cpp — the audit hook, null until a test installs its ledger, and the owners' audited
// release of a drawing object.
#include "kit/gdi_audit.h"

const GdiAuditHooks* gdiAuditHooks = nullptr;

void gdiAuditObjectTaken(HGDIOBJ object) {
    if (gdiAuditHooks)
        gdiAuditHooks->objectTaken(object);
}

void gdiAuditObjectReleasing(HGDIOBJ object) {
    if (gdiAuditHooks)
        gdiAuditHooks->objectReleasing(object);
}

void gdiAuditDCTaken(HDC dc) {
    if (gdiAuditHooks)
        gdiAuditHooks->dcTaken(dc);
}

void gdiAuditDCReleasing(HDC dc) {
    if (gdiAuditHooks)
        gdiAuditHooks->dcReleasing(dc);
}

void deleteGdiObject(HGDIOBJ object) {
    gdiAuditObjectReleasing(object);
    DeleteObject(object);
}
