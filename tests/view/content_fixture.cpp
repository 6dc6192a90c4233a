// content_fixture.cpp — the in-process plugin for the content's tests.
#include "content_fixture.h"

#include "frame/entry_points.h"
#include "host/host_runtime.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

std::string modulePathWithExtension(const char* extension) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string text = path;
    return text.substr(0, text.rfind('.') + 1) + extension;
}

} // namespace

std::string ContentTest::settingsPath() {
    return modulePathWithExtension("rc");
}

void ContentTest::writeFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

std::string ContentTest::readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

int ContentTest::startPlugin() {
    const std::string style = modulePathWithExtension("style");
    writeFile(style,
              "toolbar.fontHeight: 12\n"
              "toolbar.color: #202020\ntoolbar.gradient: solid\ntoolbar.textColor: #ffffff\n"
              "label.color: #000080\nlabel.gradient: solid\nlabel.textColor: #ffff00\n"
              "buttonpressed.color: #00ff00\nbuttonpressed.gradient: solid\nbuttonpressed.textColor: #000000\n"
              "clock.color: #808080\nclock.gradient: solid\nclock.textColor: #c0c0c0\n");
    devhost::RuntimeOptions options;
    options.stylePath = style;
    options.recordMenus = true;
    if (!devhost::startRuntime(options))
        return -1;
    runtimeUp = true;
    const int result = beginPlugin(GetModuleHandleA(nullptr));
    pluginUp = result == 0;
    devhost::pumpMessages();
    return result;
}

int ContentTest::stopPlugin() {
    if (!pluginUp)
        return -1;
    pluginUp = false;
    return endPlugin(GetModuleHandleA(nullptr));
}

void ContentTest::TearDown() {
    stopPlugin();
    if (runtimeUp)
        devhost::stopRuntime();
    runtimeUp = false;
    std::remove(settingsPath().c_str());
}

void ContentTest::broadcast(const char* text) {
    devhost::broadcast(text);
}

bool ContentTest::pumpUntil(const std::function<bool()>& done, DWORD timeoutMilliseconds) {
    return devhost::pumpMessagesUntil(done, timeoutMilliseconds);
}

Watchdog::Watchdog(const char* watched, DWORD timeoutMilliseconds)
    : what(watched), timeout(timeoutMilliseconds), finished(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      thread(finished ? CreateThread(nullptr, 0, watch, this, 0, nullptr) : nullptr) {
    if (!thread)
        ADD_FAILURE() << "no watchdog for " << what;
}

Watchdog::~Watchdog() {
    if (thread) {
        SetEvent(finished);
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    if (finished)
        CloseHandle(finished);
}

DWORD WINAPI Watchdog::watch(void* watchdog) {
    Watchdog* self = static_cast<Watchdog*>(watchdog);
    if (WaitForSingleObject(self->finished, self->timeout) == WAIT_OBJECT_0)
        return 0;
    std::fprintf(stderr, "FAILED: %s did not return within %lu ms\n", self->what.c_str(),
                 static_cast<unsigned long>(self->timeout));
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    return 1;
}
