// bench_main.cpp — skimlet-bench: measures the plugin's heavy paths (reading documents, the new-item
// check, fetching, the display list, painting, the window thread during an update, start and
// stop) and prints figures with the machine's conditions. It asserts no speed; it fails only
// when a measured path does not work.
#include "bench_measure.h"
#include "bench_sections.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char usage[] = "usage: skimlet-bench [--runs N]\n"
                     "  --runs N  run every measurement N times (default: at least 5 times and about 0.5 s)\n";

// Wine's version, or null on Windows itself.
const char* wineVersion() {
    using VersionFunction = const char*(CDECL*)();
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    auto version = ntdll ? reinterpret_cast<VersionFunction>(
                               reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")))
                         : nullptr;
    return version ? version() : nullptr;
}

void processorName(char* name, DWORD size) {
    DWORD type = 0;
    if (RegGetValueA(HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", "ProcessorNameString",
                     RRF_RT_REG_SZ, &type, name, &size) != ERROR_SUCCESS)
        std::snprintf(name, size, "unknown processor");
}

void printConditions() {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    char processor[128] = {};
    processorName(processor, sizeof processor);
    SYSTEMTIME now;
    GetLocalTime(&now);
    const char* wine = wineVersion();
    std::printf("skimlet-bench %04u-%02u-%02u %02u:%02u | %lu processors (%s) | %s%s | ANSI code page %u | %s build\n",
                now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, system.dwNumberOfProcessors, processor,
                wine ? "Wine " : "Windows", wine ? wine : "", GetACP(), SKIMLET_BUILD_TYPE);
    std::printf("Figures are medians of timed runs; 1 MB = 1,048,576 bytes; heap figures count operator new.\n");
}

} // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    if (argc == 3 && std::strcmp(argv[1], "--runs") == 0 && std::atoi(argv[2]) > 0) {
        setFixedRuns(std::atoi(argv[2]));
    } else if (argc != 1) {
        std::fputs(usage, stderr);
        return 2;
    }
    printConditions();
    bool ok = benchDocumentReading();
    ok = benchNewItemCheck() && ok;
    ok = benchFetching() && ok;
    ok = benchDisplayList() && ok;
    ok = benchPainting() && ok;
    ok = benchWindowThread() && ok;
    ok = benchStartAndStop() && ok;
    return ok ? 0 : 1;
}
