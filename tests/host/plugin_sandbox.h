// plugin_sandbox.h — a fresh directory per test holding its own copy of the test plugin, so
// that tests running side by side never share a settings file or a log.
#pragma once

#include <windows.h>

#include "tests/support/wine_path.h"

#include <fstream>
#include <sstream>
#include <string>

class PluginSandbox {
public:
    PluginSandbox() {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        // Test programs run side by side: the process id keeps their names apart.
        for (int attempt = 0; attempt < 100 && !created; ++attempt) {
            directory = std::string(temp) + "hosttest-" + std::to_string(GetCurrentProcessId()) + "-" +
                        std::to_string(nextNumber()++);
            created = CreateDirectoryA(directory.c_str(), nullptr) != 0;
        }
    }
    ~PluginSandbox() {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA(file("*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                DeleteFileA(file(found.cFileName).c_str());
            } while (FindNextFileA(search, &found));
            FindClose(search);
        }
        RemoveDirectoryA(directory.c_str());
    }
    PluginSandbox(const PluginSandbox&) = delete;
    PluginSandbox& operator=(const PluginSandbox&) = delete;

    bool ok() const { return created; }
    std::string file(const std::string& name) const { return directory + "\\" + name; }

    // Copies the built test plugin in under name; its settings file is name with "rc" behind the dot.
    std::string addPlugin(const std::string& name) const {
        std::string target = file(name);
        return CopyFileA(windowsPath(HOST_TEST_PLUGIN).c_str(), target.c_str(), FALSE) ? target : std::string();
    }

    void write(const std::string& name, const std::string& content) const {
        std::ofstream(file(name), std::ios::binary) << content;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    static int& nextNumber() {
        static int number = 0;
        return number;
    }

    std::string directory;
    bool created = false;
};
