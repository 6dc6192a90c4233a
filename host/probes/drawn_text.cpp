// drawn_text.cpp — import-table detours around DrawTextA, CreateDIBSection and BeginPaint. The
// real call runs as it would have; the records are guarded by a lock, as a plugin may draw on
// any thread.
#include "host/probes/drawn_text.h"

#include "kit/owners.h"

#include "host/probes/import_patch.h"

#include <map>

namespace devhost {
namespace {

using DrawTextFn = int(WINAPI*)(HDC, LPCSTR, int, LPRECT, UINT);
using CreateDibSectionFn = HBITMAP(WINAPI*)(HDC, const BITMAPINFO*, UINT, void**, HANDLE, DWORD);
using BeginPaintFn = HDC(WINAPI*)(HWND, PAINTSTRUCT*);

// DrawTextA with DT_MODIFYSTRING may write up to four characters more than the text.
const size_t ELLIPSIS_ROOM = 4;

SRWLOCK textsLock = SRWLOCK_INIT;
std::vector<DrawnText> texts;                     // of the picture being composed or composed last
std::map<HWND, std::vector<DrawnText>> windowTexts; // of each window's latest paint

template <class Fn> Fn systemFunction(const char* dll, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(dll), name)));
}

// The characters of a single line that fit the rectangle's width whole, in the context's font.
std::string fittingPart(HDC dc, const std::string& text, const RECT& rect) {
    const LONG width = rect.right - rect.left;
    if (width <= 0 || text.empty())
        return std::string();
    int fit = 0;
    SIZE extent;
    if (!GetTextExtentExPointA(dc, text.c_str(), static_cast<int>(text.size()), width, &fit, nullptr, &extent))
        return text;
    return text.substr(0, static_cast<size_t>(fit));
}

int WINAPI recordingDrawText(HDC dc, LPCSTR text, int length, LPRECT rect, UINT format) {
    const DrawTextFn drawText = systemFunction<DrawTextFn>("user32.dll", "DrawTextA");
    if (!text || !rect || (format & DT_CALCRECT))
        return drawText(dc, text, length, rect, format);
    DrawnText drawn;
    drawn.text = length < 0 ? std::string(text) : std::string(text, static_cast<size_t>(length));
    drawn.rect = *rect;
    drawn.format = format;
    int answer;
    if ((format & DT_SINGLELINE) && (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS))) {
        // The same call on a copy that DrawTextA may cut: it draws exactly what the plugin's would.
        std::string copy = drawn.text;
        copy.append(ELLIPSIS_ROOM + 1, '\0');
        answer = drawText(dc, &copy[0], static_cast<int>(drawn.text.size()), rect, format | DT_MODIFYSTRING);
        drawn.shown = copy.c_str();
    } else {
        drawn.shown = (format & DT_SINGLELINE) ? fittingPart(dc, drawn.text, *rect) : drawn.text;
        answer = drawText(dc, text, length, rect, format);
    }
    // Only owned windows (tips, boxes) keep texts apart; the plugin window's own go to its picture.
    HWND window = WindowFromDC(dc);
    if (window && !GetWindow(window, GW_OWNER))
        window = nullptr;
    ExclusiveHold hold(textsLock);
    if (window)
        windowTexts[window].push_back(drawn);
    else
        texts.push_back(drawn);
    return answer;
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

HDC WINAPI recordingBeginPaint(HWND window, PAINTSTRUCT* paint) {
    {
        ExclusiveHold hold(textsLock);
        windowTexts.erase(window);
    }
    return systemFunction<BeginPaintFn>("user32.dll", "BeginPaint")(window, paint);
}

} // namespace

bool recordDrawnTexts(HMODULE module) {
    bool drawing = routeImport(module, "user32.dll", "DrawTextA", reinterpret_cast<void*>(&recordingDrawText)) != nullptr;
    bool surfaces =
        routeImport(module, "gdi32.dll", "CreateDIBSection", reinterpret_cast<void*>(&recordingCreateDibSection)) != nullptr;
    bool paints = routeImport(module, "user32.dll", "BeginPaint", reinterpret_cast<void*>(&recordingBeginPaint)) != nullptr;
    return drawing || surfaces || paints;
}

std::vector<DrawnText> drawnTexts() {
    SharedHold hold(textsLock);
    return texts;
}

std::vector<DrawnText> drawnTextsOfWindow(HWND window) {
    SharedHold hold(textsLock);
    auto found = windowTexts.find(window);
    return found == windowTexts.end() ? std::vector<DrawnText>() : found->second;
}

void forgetDrawnTexts() {
    ExclusiveHold hold(textsLock);
    texts.clear();
    windowTexts.clear();
}

} // namespace devhost
