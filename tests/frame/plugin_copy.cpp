// plugin_copy.cpp — makes, loads and removes the private copies of the test plugin.
#include "plugin_copy.h"

#include <cstdio>
#include <fstream>
#include <sstream>

// Gives a test its own plugin module by copying the built library into a new temporary directory.
// The constructor only copies; load() must have answered true before the probe, record or frame is
// used, and the destructor unloads the library before it empties and removes the directory.
std::string builtPluginPath() {
    return windowsPath(SKIMLET_TEST_PLUGIN_PATH);
}

PluginCopy::PluginCopy(const std::string& fileName) {
    // The process id keeps parallel test programs apart, the counter the copies within one; the
    // first directory ends in "-1".
    static int copies = 0;
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    char name[MAX_PATH];
    snprintf(name, sizeof name, "%sskimlet-frame-%lu-%d\\", temp, GetCurrentProcessId(), ++copies);
    dir = name;
    CreateDirectoryA(dir.c_str(), nullptr);
    dll = dir + fileName;
    CopyFileA(builtPluginPath().c_str(), dll.c_str(), FALSE);
}

PluginCopy::~PluginCopy() {
    library.reset(); // before its file goes
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((dir + "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            // The pattern also finds "." and "..", which are not files to delete.
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileA((dir + found.cFileName).c_str());
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(dir.c_str());
}

bool PluginCopy::load() {
    library.reset(LoadLibraryA(dll.c_str()));
    if (!library.get())
        return false;
    auto probeFn =
        reinterpret_cast<TestPluginProbeFn>(reinterpret_cast<void*>(GetProcAddress(library.get(), "testPluginProbe")));
    probeTable = probeFn ? probeFn() : nullptr;
    return probeTable != nullptr;
}

std::string PluginCopy::settingsPath() const {
    // Only the last extension goes: "Skimlet.beta.dll" gives "Skimlet.beta.rc".
    return dll.substr(0, dll.rfind('.')) + ".rc";
}

void PluginCopy::writeSettings(const std::string& text) const {
    // Binary mode keeps "\n" as one byte, so tests can compare exact contents.
    std::ofstream out(settingsPath(), std::ios::binary);
    out << text;
}

std::string PluginCopy::readSettings() const {
    std::ifstream in(settingsPath(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
