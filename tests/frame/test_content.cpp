// test_content.cpp — the content of the test plugin: implements the eight hooks, records each
// call and what the frame handed over, and exports the probe through which tests read it all.
#include <string>

#include "frame/about_box.h"
#include "frame/broadcast_dispatch.h"
#include "frame/content_hooks.h"
#include "frame/frame_state.h"
#include "frame/host_functions.h"
#include "frame/host_messages.h"
#include "frame/identity.h"
#include "frame/module_paths.h"
#include "frame/settings_access.h"
#include "frame/style_index.h"
#include "frame/window_surface.h"
#include "host/probes/import_patch.h"
#include "tests/support/gdi_ledger.h"
#include "test_probe.h"

namespace {
// From the library's load on, before the frame takes anything.
const bool ledgerInstalled = [] {
    // Passed as a function because no window exists yet when the library loads; the handle is
    // looked up at the time of the call.
    installGdiLedger([] { return frameState()->window; });
    return true;
}();

// Fields not set here start as zero, so the switches that fail creation or swallow system commands
// are off until a test sets them.
TestContentRecord initialRecord() {
    TestContentRecord fresh{};
    fresh.initAnswer = true;
    fresh.menuAnswer = true;
    fresh.paintColor = static_cast<LONG>(RGB(0, 128, 255));
    return fresh;
}

TestContentRecord record = initialRecord();
// Lives as long as the loaded library, so lines add up over start and stop cycles until clearLog.
std::string log;
bool initialised = false;
PluginFrameState* frame = nullptr; // kept by contentInit, as a real content does

typedef int(WINAPI* MessageBoxFn)(HWND, LPCSTR, LPCSTR, UINT);
MessageBoxFn realMessageBox = nullptr;

void addLine(const std::string& line) {
    log += line;
    log += '\n';
}

int WINAPI recordMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT flags) {
    MessageBoxCall& call = record.lastMessageBox;
    // Clears the previous call first, so nothing of it can be mistaken for this one.
    call = {};
    call.owner = owner;
    // lstrcpynA cuts long text to the buffer and still ends it with a null.
    lstrcpynA(call.text, text ? text : "", sizeof call.text);
    lstrcpynA(call.caption, caption ? caption : "", sizeof call.caption);
    call.flags = flags;
    ++record.messageBoxes;
    // The real box still opens and blocks here until it is closed, which is why the call is
    // recorded first.
    return realMessageBox(owner, text, caption, flags);
}

// Points this library's own import of a user32 function at a recorder; answers the real one.
template <class Fn> Fn watchImport(const char* name, Fn recorder) {
    // Looks the module up by an address inside it, since a null name would give the test program
    // instead of this library. The reference count is left alone so that the library can still be
    // unloaded.
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&recordMessageBox), &self);
    FARPROC real = routeImport(self, "user32.dll", name, reinterpret_cast<void*>(recorder));
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(real));
}

void watchImports() {
    // The probe may be asked for more than once. Routing again could hand back the recorder as the
    // real function, and recordMessageBox would then call itself without end.
    if (!realMessageBox)
        realMessageBox = watchImport("MessageBoxA", &recordMessageBox);
}

void recordSurface(HDC dc) {
    record.backgroundPixel = GetPixel(dc, 0, 0);
    // For a frame of 400 x 300 this is the pixel at 200, 150.
    record.centrePixel = GetPixel(dc, frameState()->width / 2, frameState()->height / 2);
    record.selectedFont = GetCurrentObject(dc, OBJ_FONT);
    record.selectedBitmap = GetCurrentObject(dc, OBJ_BITMAP);
    record.textColor = GetTextColor(dc);
    record.backgroundMode = GetBkMode(dc);
    record.surfaceShape = {};
    GetObjectA(record.selectedBitmap, sizeof record.surfaceShape, &record.surfaceShape);
}

const char* currentLog() {
    return log.c_str();
}

void clearLog() {
    log.clear();
}

const char* prefix() {
    return commandPrefix();
}

GdiAuditCounts audit() {
    return gdiAuditCounts();
}

// Filled by position, so the order here must match the members of TestPluginProbe.
const TestPluginProbe probe = {
    hostState,       frameState,       colorKeyBrush,   prefix,   slitWindow,
    requestRedraw,   sendBroadcast,    consumePrefix,   styleIndexFromName,
    deriveModulePaths, composeAboutText, readSettingInt, audit,
    currentLog,      clearLog,         &record,
};
}

extern "C" __declspec(dllexport) const TestPluginProbe* testPluginProbe() {
    // Done when the probe is fetched, which PluginCopy::load does right after loading; boxes
    // opened before that are not recorded.
    watchImports();
    return &probe;
}

bool contentInit() {
    frame = frameState();
    initialised = true;
    ++record.inits;
    addLine("init");
    return record.initAnswer;
}

bool contentMessageHook(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    // True before contentInit and again after contentShutdown, so messages that arrive after a
    // stop are counted too.
    if (!initialised)
        ++record.messagesBeforeInit;
    if (message == WM_NCCREATE && record.failCreation)
        return true;
    if (message == WM_SYSCOMMAND) {
        // When the array is full, further commands are dropped from the record, but the answer
        // below is still given.
        if (record.sysCommandCount < TEST_MAX_SYSCOMMANDS) {
            record.sysCommands[record.sysCommandCount] = wParam;
            record.sysCommandParams[record.sysCommandCount] = lParam;
            ++record.sysCommandCount;
        }
        return record.swallowSysCommands;
    }
    return false;
}

void contentPaint(HDC dc) {
    // The increment answers the new value: 1 for a lone paint, 2 when another is still running.
    // The decrement at the end must be reached on every path, or all later paints would count as
    // overlaps.
    if (InterlockedIncrement(&record.paintsInProgress) > 1)
        ++record.paintOverlaps;
    // A null frame means a paint before contentInit; otherwise the painting thread must be the one
    // that created the window.
    if (!frame || GetWindowThreadProcessId(frame->window, nullptr) != GetCurrentThreadId())
        ++record.paintsOffThread;
    ++record.paints;
    // Must come before the spot is filled, so that the pixels show what the frame drew and not
    // this content.
    recordSurface(dc);
    // Exchanging 0 for 0 changes nothing and serves as an atomic read, so another thread may set
    // the colour while the window paints.
    GdiObject<HBRUSH> spot(CreateSolidBrush(static_cast<COLORREF>(InterlockedCompareExchange(&record.paintColor, 0, 0))));
    FillRect(dc, &TEST_SPOT, spot.get());
    InterlockedDecrement(&record.paintsInProgress);
}

bool contentMenu(HostMenu* mainMenu) {
    addLine("menu");
    host().MakeMenuItem(mainMenu, "Content item", "@Skimlet.contentitem", false);
    return record.menuAnswer;
}

void contentReadSettings() {
    addLine("readSettings");
}

void contentWriteSettings() {
    addLine("writeSettings");
}

void contentCommand(const char* command) {
    addLine(std::string("command ") + command);
}

bool objectAlive(HGDIOBJ object, DWORD type) {
    // GetObjectType answers 0 for a deleted handle, and comparing the type also rejects a handle
    // value reused for another kind of object.
    return object && GetObjectType(object) == type;
}

void contentShutdown() {
    const PluginFrameState* state = frameState();
    // Notes what still exists at the moment the frame calls this hook, so tests can check the
    // order of the teardown.
    ShutdownSight& sight = record.shutdown;
    sight.seen = true;
    sight.windowAlive = state->window && IsWindow(state->window);
    sight.fontAlive = objectAlive(hostState()->font.get(), OBJ_FONT);
    sight.surfaceAlive = objectAlive(state->surface.get(), OBJ_BITMAP);
    sight.brushAlive = objectAlive(colorKeyBrush().get(), OBJ_BRUSH);
    sight.slit = slitWindow();
    sight.parent = state->window ? GetParent(state->window) : nullptr;
    initialised = false;
    addLine("shutdown");
}
