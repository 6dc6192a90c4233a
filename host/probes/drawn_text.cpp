// drawn_text.cpp — import-table detours around DrawTextA and CreateDIBSection. The real call
// runs as it would have; the records are guarded by a lock, as a plugin may draw on any thread.
#include "host/probes/drawn_text.h"

#include "engine/owners.h"

#include "host/probes/import_patch.h"

namespace devhost {
namespace {

using DrawTextFn = int(WINAPI*)(HDC, LPCSTR, int, LPRECT, UINT);
using CreateDibSectionFn = HBITMAP(WINAPI*)(HDC, const BITMAPINFO*, UINT, void**, HANDLE, DWORD);

SRWLOCK textsLock = SRWLOCK_INIT;
std::vector<DrawnText> texts; // of the picture being composed or composed last

template <class Fn> Fn systemFunction(const char* dll, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(dll), name)));
}

int WINAPI recordingDrawText(HDC dc, LPCSTR text, int length, LPRECT rect, UINT format) {
    if (text) {
        DrawnText drawn;
        drawn.text = length < 0 ? std::string(text) : std::string(text, static_cast<size_t>(length));
        drawn.rect = rect ? *rect : RECT{};
        drawn.format = format;
        ExclusiveHold hold(textsLock);
        texts.push_back(drawn);
    }
    return systemFunction<DrawTextFn>("user32.dll", "DrawTextA")(dc, text, length, rect, format);
}

HBITMAP WINAPI recordingCreateDibSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                         DWORD offset) {
    {
        ExclusiveHold hold(textsLock);
        texts.clear();
    }
    return systemFunction<CreateDibSectionFn>("gdi32.dll", "CreateDIBSection")(dc, info, usage, bits, section,
                                                                               offset);
}

} // namespace

bool recordDrawnTexts(HMODULE module) {
    bool drawing = routeImport(module, "user32.dll", "DrawTextA", reinterpret_cast<void*>(&recordingDrawText)) != nullptr;
    bool surfaces =
        routeImport(module, "gdi32.dll", "CreateDIBSection", reinterpret_cast<void*>(&recordingCreateDibSection)) != nullptr;
    return drawing || surfaces;
}

std::vector<DrawnText> drawnTexts() {
    SharedHold hold(textsLock);
    return texts;
}

void forgetDrawnTexts() {
    ExclusiveHold hold(textsLock);
    texts.clear();
}

} // namespace devhost
