// message_box_watcher.h — closes the next message box a thread opens and keeps what it showed,
// so that tests can drive code whose boxes would otherwise wait for a person.
#pragma once

#include <windows.h>

#include "kit/owners.h"

#include <string>

struct SeenMessageBox {
    bool seen = false;
    std::string caption;
    std::string text;
    HWND owner = nullptr;
    HICON icon = nullptr;
    bool onlyOk = false; // an OK button and no other push button
};

class MessageBoxWatcher {
public:
    // Watches the windows of the given thread (the caller's by default) from a second thread.
    explicit MessageBoxWatcher(DWORD threadId = GetCurrentThreadId());
    ~MessageBoxWatcher(); // stops watching; waits for the watching thread
    MessageBoxWatcher(const MessageBoxWatcher&) = delete;
    MessageBoxWatcher& operator=(const MessageBoxWatcher&) = delete;

    // What the first box showed; call after the code that opened it has returned.
    SeenMessageBox result();

private:
    static DWORD WINAPI watch(void* self);
    DWORD threadId;
    Handle stop;
    WorkerThread thread; // joins before stop is closed
    SeenMessageBox box;
};
