// test_probe.h — what the test plugin shows its test programs: the frame's records and
// services as the content sees them, and what the test content recorded. The plugin exports
// one function, testPluginProbe, that gives the whole table.
#pragma once

#include <windows.h>

#include "frame/frame_state.h"
#include "tests/support/gdi_ledger.h"

enum { TEST_MAX_SYSCOMMANDS = 16 };

// What contentShutdown found still in place: the stop calls the content before it releases
// anything or leaves the slit.
struct ShutdownSight {
    bool seen;
    bool windowAlive;
    bool fontAlive;
    bool surfaceAlive;
    bool brushAlive;
    HWND slit;   // the frame's slit window
    HWND parent; // the window's parent: the slit while it is still docked
};

// One MessageBoxA call as the frame made it (Wine does not show MB_TOPMOST on the box itself).
struct MessageBoxCall {
    HWND owner;
    char text[1000];
    char caption[64];
    UINT flags;
};

// Switches the test sets, and what the test content saw. Written on the window thread; the
// fields a second thread touches are LONGs changed with Interlocked calls.
struct TestContentRecord {
    // switches
    bool initAnswer;         // contentInit's answer
    bool menuAnswer;         // contentMenu's answer
    bool failCreation;       // swallow WM_NCCREATE, so that the window cannot be created
    bool swallowSysCommands; // keep posted moves and resizes from starting a modal loop
    volatile LONG paintColor; // the content fills TEST_SPOT with it

    // calls
    int inits;
    int messagesBeforeInit;
    int paints;
    volatile LONG paintsInProgress;
    int paintOverlaps;      // a paint began while another was running
    int paintsOffThread;    // a paint ran on a thread other than the window's
    int sysCommandCount;
    WPARAM sysCommands[TEST_MAX_SYSCOMMANDS];
    LPARAM sysCommandParams[TEST_MAX_SYSCOMMANDS];

    // the surface as the last contentPaint found it, before it drew
    COLORREF backgroundPixel;
    COLORREF centrePixel;
    HGDIOBJ selectedFont;
    HGDIOBJ selectedBitmap;
    COLORREF textColor;
    int backgroundMode;
    DIBSECTION surfaceShape;

    ShutdownSight shutdown;
    int messageBoxes;
    MessageBoxCall lastMessageBox;
};

// The rectangle the test content paints in paintColor.
const RECT TEST_SPOT = {2, 2, 12, 12};

struct TestPluginProbe {
    HostState* (*hostState)();
    PluginFrameState* (*frameState)();
    GdiObject<HBRUSH>& (*colorKeyBrush)();
    const char* (*commandPrefix)();
    HWND (*slitWindow)();
    void (*requestRedraw)();
    void (*sendBroadcast)(const char* command);
    bool (*consumePrefix)(const char** cursor, const char* command);
    int (*styleIndexFromName)(const char* name);
    bool (*deriveModulePaths)(const char* modulePath, char* directory, char* settingsPath, size_t size);
    bool (*composeAboutText)(char* text, size_t size);
    int (*readSettingInt)(const char* key, int defaultValue);
    GdiAuditCounts (*gdiAudit)();

    // One line per hook call: "init", "readSettings", "writeSettings", "menu", "command <text>",
    // "shutdown" (paints and messages are counted in the record instead).
    const char* (*log)();
    void (*clearLog)();
    TestContentRecord* record;
};

typedef const TestPluginProbe* (*TestPluginProbeFn)();
