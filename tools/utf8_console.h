// utf8_console.h — the console's output code page switched to UTF-8 while the tool runs, and
// put back as the user had it however the tool ends: a return, an error or Ctrl+C.
#pragma once

class Utf8Console {
public:
    Utf8Console();
    ~Utf8Console();
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;
};

// A tool's main: runs the body in a UTF-8 console. Memory that runs out ends the tool with the
// message and the exit code given, never with a fault, and the console is put back all the same.
int runInUtf8Console(int (*body)(int, char**), int argc, char** argv, const char* outOfMemory, int outOfMemoryCode);
