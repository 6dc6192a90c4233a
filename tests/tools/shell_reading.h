// shell_reading.h — settings bytes read back the way the development host's shell stand-in
// reads a settings file, an oracle that shares no code with the tools' own reading.
#pragma once

#include "host/shell/rc_settings.h"

#include <windows.h>

#include <fstream>
#include <string>

class ShellReading {
public:
    explicit ShellReading(const std::string& bytes) {
        char directory[MAX_PATH];
        char name[MAX_PATH];
        if (GetTempPathA(MAX_PATH, directory) > 0 && GetTempFileNameA(directory, "shr", 0, name) != 0)
            path = name;
        std::ofstream(path, std::ios::binary) << bytes;
    }
    ~ShellReading() { DeleteFileA(path.c_str()); }
    ShellReading(const ShellReading&) = delete;
    ShellReading& operator=(const ShellReading&) = delete;

    // The value under key (without its colon); "<absent>" when the shell finds no such line.
    std::string value(const std::string& key) const {
        std::string text;
        return devhost::readRcValue(path.c_str(), (key + ":").c_str(), text) ? text : "<absent>";
    }

private:
    std::string path;
};
