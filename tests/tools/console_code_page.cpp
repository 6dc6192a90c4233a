// console_code_page.cpp — runs one console program in this program's console and writes the
// console's output code page before and after it, and the program's exit code, to a file:
// "<before> <after> <exit code>". It starts from code page 850, which is neither UTF-8 nor a
// console's default, so that a program that switches and leaves the console switched shows.
// Given a marker file, it presses Ctrl+C in the console once the marker exists.
#include <windows.h>

#include "kit/owners.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fputs("usage: console_code_page RESULT-FILE \"COMMAND LINE\" [INTERRUPT-MARKER]\n", stderr);
        return 2;
    }
    const UINT before = 850;
    if (!SetConsoleOutputCP(before) || GetConsoleOutputCP() != before) {
        std::fputs("console_code_page: no console, or its code page cannot be set\n", stderr);
        return 3;
    }
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, argv[2], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        std::fprintf(stderr, "console_code_page: cannot start %s\n", argv[2]);
        return 3;
    }
    const Handle childThread(process.hThread), child(process.hProcess);
    if (argc == 4) {
        for (int waited = 0; GetFileAttributesA(argv[3]) == INVALID_FILE_ATTRIBUTES && waited < 1200; ++waited)
            Sleep(100);
        // Set after the start, so that only this program ignores it.
        SetConsoleCtrlHandler(nullptr, TRUE);
        GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    }
    DWORD code = 0;
    const bool ended = WaitForSingleObject(child.get(), 120000) == WAIT_OBJECT_0 && GetExitCodeProcess(child.get(), &code);
    if (!ended) {
        std::fputs("console_code_page: the program did not end\n", stderr);
        return 3;
    }
    FILE* result = std::fopen(argv[1], "w");
    if (!result)
        return 3;
    std::fprintf(result, "%u %u %lu\n", before, GetConsoleOutputCP(), static_cast<unsigned long>(code));
    return std::fclose(result) == 0 ? 0 : 3;
}
