// content_fixture.cpp — the in-process plugin for the content's tests.
#include "content_fixture.h"

#include "frame/entry_points.h"
#include "frame/frame_state.h"
#include "host/shell/contract_record.h"
#include "host/host_runtime.h"
#include "tests/support/gdi_ledger.h"
#include "tests/support/wine_path.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace {
// A trap in the plugin ends the shell; here it ends the test program at once, with its code and
// address, instead of waiting for Wine's debugger.
LONG WINAPI reportTrap(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    std::fprintf(stderr, "FAILED: unhandled exception 0x%08lx at %p\n", static_cast<unsigned long>(record.ExceptionCode),
                 record.ExceptionAddress);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 4);
    return EXCEPTION_EXECUTE_HANDLER;
}
const LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = SetUnhandledExceptionFilter(reportTrap);

// From the program's start on, before the development host or the plugin takes anything.
const bool ledgerInstalled = [] {
    installGdiLedger([] { return frameState()->window; });
    return true;
}();
}

// Test processes run side by side: each has a directory of its own for the plugin's files.
std::string ContentTest::pluginDirectory() {
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof temp, temp);
    char name[MAX_PATH];
    // GetTempPathA's result ends in a backslash, so the name follows it directly. The process id
    // is the part that differs: process 1234 gets skimlet-content-1234. The tests of one process
    // share the directory, one after another.
    std::snprintf(name, sizeof name, "%sskimlet-content-%lu\\", temp, GetCurrentProcessId());
    return name;
}

std::string ContentTest::settingsPath() {
    return pluginDirectory() + "Skimlet.rc";
}

// Binary mode keeps each "\n" as one byte. The directory has to exist already.
void ContentTest::writeFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

// A file that is missing or empty reads as an empty text.
std::string ContentTest::readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void ContentTest::writeSettings(const std::string& text) {
    // The call fails harmlessly when the directory is already there, so settings can be written
    // before or after the host starts.
    CreateDirectoryA(pluginDirectory().c_str(), nullptr);
    writeFile(settingsPath(), text);
}

bool ContentTest::startHost() {
    // The frame names the settings file after the library it is started from: a copy of an
    // empty library as Skimlet.dll makes it read Skimlet.rc beside it, as in the shell.
    const std::string directory = pluginDirectory();
    if (!pluginFile.get()) {
        CreateDirectoryA(directory.c_str(), nullptr);
        const std::string library = directory + "Skimlet.dll";
        if (!CopyFileA(windowsPath(SKIMLET_PLUGIN_FILE).c_str(), library.c_str(), FALSE))
            return false;
        pluginFile.reset(LoadLibraryA(library.c_str()));
        if (!pluginFile.get())
            return false;
    }

    const std::string style = directory + "Skimlet.style";
    writeFile(style,
              "toolbar.fontHeight: " + std::to_string(fontHeight) + "\n"
              "toolbar.color: #202020\ntoolbar.gradient: solid\ntoolbar.textColor: #ffffff\n"
              "label.color: #000080\nlabel.gradient: solid\nlabel.textColor: #ffff00\n"
              "buttonpressed.color: #00ff00\nbuttonpressed.gradient: solid\nbuttonpressed.textColor: #000000\n"
              "clock.color: #808080\nclock.gradient: solid\nclock.textColor: #c0c0c0\n");
    devhost::RuntimeOptions options;
    options.stylePath = style;
    options.recordMenus = true;
    if (!devhost::startRuntime(options))
        return false;
    runtimeUp = true;
    return true;
}

int ContentTest::startPlugin() {
    if (!startHost())
        return -1;
    const int result = beginPlugin(pluginFile.get());
    pluginUp = result == 0;
    devhost::pumpMessages();
    return result;
}

int ContentTest::stopPlugin() {
    if (!pluginUp)
        return -1;
    pluginUp = false;
    return endPlugin(pluginFile.get());
}

// Every test holds the plugin to the host contract: whatever it did, nothing may have broken it.
void ContentTest::TearDown() {
    stopPlugin();
    EXPECT_EQ(devhost::contractFaults(), std::vector<std::string>());
    if (runtimeUp)
        devhost::stopRuntime();
    runtimeUp = false;
    pluginFile.reset(); // before its file goes
    const std::string directory = pluginDirectory();
    for (const char* name : {"Skimlet.dll", "Skimlet.rc", "Skimlet.style"})
        DeleteFileA((directory + name).c_str());
    RemoveDirectoryA(directory.c_str());
}

void ContentTest::broadcast(const char* text) {
    devhost::broadcast(text);
}

bool ContentTest::pumpUntil(const std::function<bool()>& done, DWORD timeoutMilliseconds) {
    return devhost::pumpMessagesUntil(done, timeoutMilliseconds);
}

// The event is manual-reset and starts unsignalled. The thread starts in the body, when the
// members it reads are ready.
Watchdog::Watchdog(const char* watched, DWORD timeoutMilliseconds)
    : what(watched), timeout(timeoutMilliseconds), finished(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    if (!finished.get() || !thread.start(watch, this))
        ADD_FAILURE() << "no watchdog for " << what;
}

// Without this signal the join in the thread's destructor would last until the time-out, and the
// program would then be ended although the call had returned.
Watchdog::~Watchdog() {
    if (finished.get())
        SetEvent(finished.get());
}

DWORD WINAPI Watchdog::watch(void* watchdog) {
    Watchdog* self = static_cast<Watchdog*>(watchdog);
    if (WaitForSingleObject(self->finished.get(), self->timeout) == WAIT_OBJECT_0)
        return 0;
    std::fprintf(stderr, "FAILED: %s did not return within %lu ms\n", self->what.c_str(),
                 static_cast<unsigned long>(self->timeout));
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    return 1;
}

// Nothing is put between the two parts, so the overrides must end in a newline.
std::string viewSettings(const std::string& overrides, int width) {
    return overrides + "Skimlet.x: 0\nSkimlet.y: 0\nSkimlet.width: " + std::to_string(width) +
           "\nSkimlet.height: 124\n"
           "Skimlet.descriptionLines: 1\n"
           "Skimlet.style.window: toolbar\nSkimlet.style.list: label\n"
           "Skimlet.style.select: buttonpressed\nSkimlet.style.description: clock\n"
           "Skimlet.feedCount: 2\n"
           "Skimlet.feed[1].enabled: true\nSkimlet.feed[1].maxItems: 100\n"
           "Skimlet.feed[2].enabled: true\nSkimlet.feed[2].maxItems: 100\n";
}
