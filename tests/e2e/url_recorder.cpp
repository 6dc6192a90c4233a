// url_recorder.cpp — stands in for the browser and the editor in the end-to-end tests: appends
// its arguments, separated by tabs, as one line to the file that SKIMLET_E2E_RECORD names.
// The tests register it as the prefix's "open" command for http links and name it as the
// host's editor; it inherits the variable from the host program that the test started.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
    char path[MAX_PATH];
    DWORD length = GetEnvironmentVariableA("SKIMLET_E2E_RECORD", path, sizeof path);
    if (length == 0 || length >= sizeof path)
        return 2;
    FILE* file = std::fopen(path, "ab");
    if (!file)
        return 1;
    for (int i = 1; i < argc; ++i)
        std::fprintf(file, "%s%s", i > 1 ? "\t" : "", argv[i]);
    std::fputc('\n', file);
    std::fclose(file);
    return 0;
}
