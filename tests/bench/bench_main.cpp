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

// A file's size for the header: "N bytes (K KB)", or "not built" when the file is missing.
void describeSize(const char* path, char* text, size_t size) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) {
        std::snprintf(text, size, "not built");
        return;
    }
    const unsigned long long bytes = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    std::snprintf(text, size, "%llu bytes (%llu KB)", bytes, (bytes + 1023) / 1024);
}

// The measured code is the plugin's, linked in; the DLLs built from the same objects show its size.
void printPluginSizes() {
    char built[64];
    char released[64];
    describeSize(SKIMLET_PLUGIN_DLL, built, sizeof built);
    describeSize(SKIMLET_RELEASE_DLL, released, sizeof released);
    std::printf("Skimlet.dll: %s as built, with debug information; %s as released\n", built, released);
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
    printPluginSizes();
    bool ok = benchDocumentReading();
    ok = benchNewItemCheck() && ok;
    ok = benchDiagnosis() && ok;
    ok = benchFetching() && ok;
    ok = benchSecureFetching() && ok;
    ok = benchSideBySide() && ok;
    ok = benchDisplayList() && ok;
    ok = benchPainting() && ok;
    ok = benchWindowThread() && ok;
    ok = benchStartAndStop() && ok;
    return ok ? 0 : 1;
}
