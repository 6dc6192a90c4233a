// link_recorder.cpp — stands in for the browser in the content tests: registered as the "open"
// command of http and https, it appends the address it was given, one per line, to the file
// that SKIMLET_LINK_LOG names in the environment it inherits from the test.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
    char path[MAX_PATH];
    DWORD length = GetEnvironmentVariableA("SKIMLET_LINK_LOG", path, sizeof path);
    if (length == 0 || length >= sizeof path || argc < 2)
        return 1;
    FILE* log = std::fopen(path, "ab");
    if (!log)
        return 1;
    std::fprintf(log, "%s\n", argv[1]);
    std::fclose(log);
    return 0;
}
