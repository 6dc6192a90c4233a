// url_recorder.cpp — stands in for the browser and the editor in the end-to-end tests: appends
// one line to the file that SKIMLET_E2E_RECORD names: the number of arguments it was given, then
// each argument after a tab, so that a link split into several arguments shows.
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
    std::fprintf(file, "%d", argc - 1);
    for (int i = 1; i < argc; ++i)
        std::fprintf(file, "\t%s", argv[i]);
    std::fputc('\n', file);
    std::fclose(file);
    return 0;
}
