// notification_standin.cpp — the log window; the file is appended and closed per line so that
// a watcher outside the process sees every line as soon as it arrived.
#include "host/shell/notification_standin.h"

#include "frame/host_interface.h"
#include "host/shell/host_window.h"

#include <cstdio>
#include <cstring>

namespace devhost {
namespace {

const char* const STANDIN_CLASS = "SkimletHostNotifications";
const char* const EVENT_PREFIX = "@Chimebox.addevent";

HWND standIn = nullptr;
std::string path;
std::vector<std::string> lines;

void logEvent(const char* text) {
    lines.push_back(text);
    if (path.empty())
        return;
    FILE* file = std::fopen(path.c_str(), "ab");
    if (!file)
        return;
    std::fputs(text, file);
    std::fputc('\n', file);
    std::fclose(file);
}

// Of all broadcasts only the notifications are the stand-in's.
void onBroadcast(const char* text) {
    if (text && std::strncmp(text, EVENT_PREFIX, std::strlen(EVENT_PREFIX)) == 0)
        logEvent(text);
}

LRESULT CALLBACK standInProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case HOST_MSG_BROADCAST: onBroadcast(reinterpret_cast<const char*>(lParam)); return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

HWND createNotificationStandIn(HINSTANCE instance, const std::string& logPath) {
    path = logPath;
    std::vector<std::string>().swap(lines); // the memory too, as every start begins from nothing
    if (!path.empty()) {
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file)
            return nullptr;
        std::fclose(file);
    }
    standIn = createHostWindow(instance,
                               {STANDIN_CLASS, standInProc, -1, WS_EX_TOOLWINDOW, "Notifications", WS_POPUP, 0, 0});
    return standIn;
}

void destroyNotificationStandIn() {
    if (!standIn)
        return;
    destroyHostWindow(standIn, STANDIN_CLASS);
    standIn = nullptr;
}

const std::vector<std::string>& notificationLines() { return lines; }

} // namespace devhost
