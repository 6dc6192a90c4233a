// content_fixture.h — runs the plugin inside the test program itself: the frame, the engine and
// the feed content are linked in beside the development host, so a test starts the plugin as
// the shell would and then reaches the content's records directly.
#pragma once

#include "kit/owners.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "tests/support/test_addresses.h"

#include <functional>
#include <string>

// The addresses of this program's feed servers: update_worker_test.cpp serves from 0 to 18,
// feed_menu_test.cpp from 19 and 20.
inline std::string serverAddress(int n) { return testAddress(TestProgram::content_test, n); }
inline std::string serverUrl(int n, const std::string& path) { return testUrl(TestProgram::content_test, n, path); }

// A window of width x 124 with two feeds and one description row, in the styles the host knows;
// keys given first win over the same keys further down. The list view lays itself out only when
// the size changes, so successive reads that must lay it out again give widths that differ.
std::string viewSettings(const std::string& overrides = "", int width = 200);

class ContentTest : public ::testing::Test {
protected:
    void TearDown() override;

    // The directory of the library the plugin is started from, with its trailing backslash,
    // and the settings file the frame derives from that library's path there.
    static std::string pluginDirectory();
    static std::string settingsPath();
    static void writeFile(const std::string& path, const std::string& text);
    static std::string readFile(const std::string& path);
    static void writeSettings(const std::string& text);

    // Starts the host with a style whose fonts are fontHeight pixels high; false when it cannot.
    bool startHost();
    // startHost, then the plugin; answers beginPlugin's result.
    int startPlugin();
    // endPlugin's answer.
    int stopPlugin();

    static void broadcast(const char* text);
    // Pumps the host's messages until done() holds; false after the time-out.
    static bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMilliseconds = 20000);

    int fontHeight = 12; // set before startPlugin
    bool runtimeUp = false;
    bool pluginUp = false;
    Module pluginFile; // the plugin's stand-in library, its instance handle
};

// Guards a call that must return: when the scope is still open after the time-out, the program
// reports what hung and ends with exit code 3 instead of hanging the test run.
class Watchdog {
public:
    Watchdog(const char* what, DWORD timeoutMilliseconds);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    static DWORD WINAPI watch(void* watchdog);

    std::string what;
    DWORD timeout;
    Handle finished;
    WorkerThread thread; // joins before finished is closed
};
