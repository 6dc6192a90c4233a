// utf8_console.cpp — switches the console's output code page and puts the user's back. The
// code page belongs to the console, not to this process: a code page left behind stays with
// the user's console window after the tool has ended.
#include "tools/utf8_console.h"

#include <windows.h>

#include <cstdio>
#include <new>

namespace {

// The user's output code page; 0 when there is no console, and so nothing to put back.
// Written before the control handler is installed, only read afterwards.
UINT userCodePage = 0;

void restoreUserCodePage() {
    if (userCodePage != 0)
        SetConsoleOutputCP(userCodePage);
}

// Ctrl+C, Ctrl+Break or a closed console end the process without returning from main.
BOOL WINAPI onConsoleControl(DWORD) {
    restoreUserCodePage();
    return FALSE;
}

} // namespace

Utf8Console::Utf8Console() {
    userCodePage = GetConsoleOutputCP();
    if (userCodePage == 0)
        return;
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
    SetConsoleOutputCP(CP_UTF8);
}

Utf8Console::~Utf8Console() {
    if (userCodePage == 0)
        return;
    restoreUserCodePage();
    SetConsoleCtrlHandler(onConsoleControl, FALSE);
}

int runInUtf8Console(int (*body)(int, char**), int argc, char** argv, const char* outOfMemory, int outOfMemoryCode) {
    const Utf8Console console;
    try {
        return body(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs(outOfMemory, stderr);
        return outOfMemoryCode;
    }
}
