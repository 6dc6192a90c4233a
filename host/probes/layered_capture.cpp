// layered_capture.cpp — a detour around the plugin's UpdateLayeredWindow: the real call runs
// first, then its source pixels are copied. Plugins may update from a worker thread, so the
// records are guarded by a lock.
#include "host/probes/layered_capture.h"

#include "engine/owners.h"

#include "host/probes/import_patch.h"
#include "host/probes/window_picture.h"

#include <cstring>
#include <iterator>
#include <map>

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

BOOL WINAPI recordingUpdate(HWND window, HDC destination, POINT* position, SIZE* size, HDC source, POINT* origin,
                            COLORREF key, BLENDFUNCTION* blend, DWORD flags) {
    BOOL result = realUpdate()(window, destination, position, size, source, origin, key, blend, flags);
    // Read at once, before the calls below can overwrite the thread's last error.
    DWORD error = result ? 0 : GetLastError();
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
    if (source) {
        SIZE extent;
        if (size) {
            extent = *size;
        } else {
            // Without a size the window keeps its extent, so its current rectangle tells how much
            // of the source to copy.
            RECT rect;
            GetWindowRect(window, &rect);
            extent = {rect.right - rect.left, rect.bottom - rect.top};
        }
        POINT from = origin ? *origin : POINT{0, 0};
        if (copyPixels(source, from.x, from.y, extent.cx, extent.cy, update.picture))
            applyTransparency(update.picture, flags, key, blend);
    }
    {
        ExclusiveHold hold(recordsLock);
        dropClosedWindows();
        LayeredUpdate& record = records[window];
        // A first update finds a fresh record with 0 calls and stores 1. The count has to be
        // carried over here because the whole record is replaced below.
        update.calls = record.calls + 1;
        if (update.picture.rgba.empty())
            update.picture = record.picture; // an update without a source keeps the picture
        record = update;
    }
    // Gives the plugin the error of its own call, not one left by the recording; after a success
    // this is 0.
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
