// desktop_keeper.cpp — holds Wine's desktop open for a whole session of tests. Wine starts the
// desktop's explorer from the first program that needs the desktop, and that explorer keeps the
// program's stderr for as long as it lives. Started by a test, it would hold the test's output
// pipe, so CTest would wait for the test until its time-out and then kill the desktop with it.
// Started from here, with no output to hold, it lives until the session ends.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: desktop_keeper READY-FILE\n", stderr);
        return 2;
    }
    // Returns once the explorer has made the desktop window.
    if (!GetDesktopWindow())
        return 1;
    FILE* ready = std::fopen(argv[1], "w");
    if (!ready)
        return 1;
    std::fputs("ready\n", ready);
    std::fclose(ready);
    // The session's end (wineserver -k) ends this process.
    Sleep(INFINITE);
    return 0;
}
