// gdi_objects.h — one owner per device context and selection, released in the reverse order
// of taking; and the two calls through which the frame takes and drops the objects it keeps.
#pragma once

#include <windows.h>

#include "gdi_audit.h"

// Takes ownership of a font, brush or bitmap held in one of the frame's records.
template <class T> T takeObject(T object) {
    gdiAuditObjectTaken(object);
    return object;
}

// Deletes an owned object, if any, and forgets it. It must no longer be selected anywhere.
template <class T> void dropObject(T& object) {
    if (!object)
        return;
    gdiAuditObjectReleasing(object);
    DeleteObject(object);
    object = nullptr;
}

class MemoryDC {
public:
    explicit MemoryDC(HDC compatible) : dc(CreateCompatibleDC(compatible)) { gdiAuditDCTaken(dc); }
    ~MemoryDC() {
        if (!dc)
            return;
        gdiAuditDCReleasing(dc);
        DeleteDC(dc);
    }
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;
    HDC get() const { return dc; }

private:
    HDC dc;
};

class ScreenDC {
public:
    ScreenDC() : dc(GetDC(nullptr)) { gdiAuditDCTaken(dc); }
    ~ScreenDC() {
        if (!dc)
            return;
        gdiAuditDCReleasing(dc);
        ReleaseDC(nullptr, dc);
    }
    ScreenDC(const ScreenDC&) = delete;
    ScreenDC& operator=(const ScreenDC&) = delete;
    HDC get() const { return dc; }

private:
    HDC dc;
};

class PaintSession {
public:
    explicit PaintSession(HWND painted) : window(painted), dc(BeginPaint(painted, &paint)) { gdiAuditDCTaken(dc); }
    ~PaintSession() {
        gdiAuditDCReleasing(dc);
        EndPaint(window, &paint);
    }
    PaintSession(const PaintSession&) = delete;
    PaintSession& operator=(const PaintSession&) = delete;
    HDC get() const { return dc; }
    const RECT& area() const { return paint.rcPaint; }

private:
    HWND window;
    PAINTSTRUCT paint;
    HDC dc;
};

// Selects an object for one scope and puts the previous one back; a null object selects nothing.
class Selection {
public:
    Selection(HDC target, HGDIOBJ object) : dc(target), previous(object ? SelectObject(target, object) : nullptr) {}
    ~Selection() {
        if (previous)
            SelectObject(dc, previous);
    }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

private:
    HDC dc;
    HGDIOBJ previous;
};

// Puts back an object that another call already replaced, when the scope ends.
class RestoreSelection {
public:
    RestoreSelection(HDC target, HGDIOBJ replaced) : dc(target), previous(replaced) {}
    ~RestoreSelection() {
        if (previous)
            SelectObject(dc, previous);
    }
    RestoreSelection(const RestoreSelection&) = delete;
    RestoreSelection& operator=(const RestoreSelection&) = delete;

private:
    HDC dc;
    HGDIOBJ previous;
};
