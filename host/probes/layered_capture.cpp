// layered_capture.cpp — a detour around the plugin's UpdateLayeredWindow: the real call runs
// first, then its source pixels are copied, within a bound and never failing the plugin's call.
// Plugins may update from a worker thread, so the records are guarded by a lock.
#include "host/probes/layered_capture.h"

#include "kit/exception_barrier.h"
#include "kit/owners.h"

#include "host/probes/import_patch.h"
#include "host/probes/window_picture.h"

#include <cstring>
#include <iterator>
#include <map>
#include <new>
#include <utility>

namespace devhost {
namespace {

using UpdateLayeredWindowFn = BOOL(WINAPI*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*, DWORD);

// Keeps one record per window handle of what a routed module passes to UpdateLayeredWindow.
// recordLayeredUpdates points the module's import at recordingUpdate, which makes the real call,
// fills a local record and takes the lock only to merge and store it. lastLayeredUpdate hands out
// a copy, so a later update cannot change what a reader holds.
SRWLOCK recordsLock = SRWLOCK_INIT;
std::map<HWND, LayeredUpdate> records;

// Called with recordsLock held.
void dropClosedWindows() {
    // erase answers the following entry, so the walk goes on without touching the removed one.
    for (auto entry = records.begin(); entry != records.end();)
        entry = IsWindow(entry->first) ? std::next(entry) : records.erase(entry);
}

// Asks user32 for its export instead of reading the module's import slot, which leads back to
// recordingUpdate once routed.
UpdateLayeredWindowFn realUpdate() {
    return reinterpret_cast<UpdateLayeredWindowFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "UpdateLayeredWindow")));
}

// The colour key is tested first, so it wins when both flags are set. With key RGB(255, 0, 255)
// and constant alpha 200, a pixel of 255, 0, 255 gets alpha 0 and any other gets 200. Under
// neither flag the 255 from copyPixels stays.
void applyTransparency(Picture& picture, DWORD flags, COLORREF key, const BLENDFUNCTION* blend) {
    for (size_t i = 0; i < picture.rgba.size(); i += 4) {
        uint8_t* p = &picture.rgba[i];
        if ((flags & ULW_COLORKEY) && RGB(p[0], p[1], p[2]) == key)
            p[3] = 0;
        else if ((flags & ULW_ALPHA) && blend)
            p[3] = blend->SourceConstantAlpha;
    }
}

// The source's pixels as the window shows them, or false when they are not kept.
bool copySource(HWND window, HDC source, const SIZE* size, const POINT* origin, COLORREF key,
                const BLENDFUNCTION* blend, DWORD flags, Picture& picture) {
    SIZE extent;
    if (size) {
        extent = *size;
    } else {
        RECT rect;
        GetWindowRect(window, &rect);
        extent = {rect.right - rect.left, rect.bottom - rect.top};
    }
    if (extent.cx <= 0 || extent.cy <= 0 ||
        static_cast<long long>(extent.cx) * extent.cy > maxRecordedPixels)
        return false;
    const POINT from = origin ? *origin : POINT{0, 0};
    try {
        if (!copyPixels(source, from.x, from.y, extent.cx, extent.cy, picture))
            return false;
    } catch (const std::bad_alloc&) {
        picture = Picture();
        return false;
    }
    applyTransparency(picture, flags, key, blend);
    return true;
}

void recordUpdate(HWND window, HDC destination, const POINT* position, const SIZE* size, HDC source,
                  const POINT* origin, COLORREF key, const BLENDFUNCTION* blend, DWORD flags, BOOL result,
                  DWORD error) {
    LayeredUpdate update;
    update.destinationGiven = destination != nullptr;
    update.positionGiven = position != nullptr;
    if (size)
        update.size = *size;
    update.sourcePointGiven = origin != nullptr;
    if (origin)
        update.sourcePoint = *origin;
    update.sourceBitmap = source ? GetCurrentObject(source, OBJ_BITMAP) : nullptr;
    update.succeeded = result != FALSE;
    update.error = error;
    update.flags = flags;
    update.colorKey = key;
    update.hadBlend = blend != nullptr;
    if (blend)
        update.blend = *blend;
    if (source)
        update.pictureDropped = !copySource(window, source, size, origin, key, blend, flags, update.picture);
    ExclusiveHold hold(recordsLock);
    dropClosedWindows();
    LayeredUpdate& record = records[window];
    update.calls = record.calls + 1;
    if (!source) {
        // An update without a source keeps the picture.
        update.picture = std::move(record.picture);
        update.pictureDropped = record.pictureDropped;
    }
    record = std::move(update);
}

// The plugin calls this in place of the system: nothing may unwind into it, so a record that
// cannot be made is left out, and the plugin gets the system's answer whatever happened here.
BOOL WINAPI recordingUpdate(HWND window, HDC destination, POINT* position, SIZE* size, HDC source, POINT* origin,
                            COLORREF key, BLENDFUNCTION* blend, DWORD flags) {
    BOOL result = realUpdate()(window, destination, position, size, source, origin, key, blend, flags);
    DWORD error = result ? 0 : GetLastError();
    runBarred([&] { recordUpdate(window, destination, position, size, source, origin, key, blend, flags, result, error); });
    SetLastError(error);
    return result;
}

} // namespace

bool recordLayeredUpdates(HMODULE module) {
    return routeImport(module, "user32.dll", "UpdateLayeredWindow", reinterpret_cast<void*>(&recordingUpdate)) != nullptr;
}

bool lastLayeredUpdate(HWND window, LayeredUpdate& update) {
    SharedHold hold(recordsLock);
    auto found = records.find(window);
    if (found == records.end())
        return false;
    update = found->second;
    return true;
}

void forgetClosedWindows() {
    ExclusiveHold hold(recordsLock);
    dropClosedWindows();
}

void forgetLayeredUpdates() {
    ExclusiveHold hold(recordsLock);
    records.clear();
}

} // namespace devhost
