// message_box_watcher.cpp — polls a thread's windows for a dialog, reads it and presses OK.
#include "message_box_watcher.h"

namespace {
// Answers a message box from a second thread while the thread that opened it is blocked. The
// watcher polls that thread's windows about every 10 ms, copies what the first visible dialog
// shows into box, presses OK and ends. result() sets the stop event and joins before it reads box,
// so the two threads don't use it at the same time.
const DWORD GIVE_UP_MS = 20000;
const int TEXT_CONTROL_ID = 0xFFFF; // the static control that holds a message box's text

struct Search {
    HWND dialog = nullptr;
};

BOOL CALLBACK findDialog(HWND window, LPARAM param) {
    char className[32] = "";
    GetClassNameA(window, className, sizeof className);
    // #32770 is the system's class for dialogs, message boxes included.
    if (lstrcmpA(className, "#32770") != 0 || !IsWindowVisible(window))
        return TRUE;
    reinterpret_cast<Search*>(param)->dialog = window;
    return FALSE;
}

BOOL CALLBACK checkButton(HWND child, LPARAM param) {
    char className[32] = "";
    GetClassNameA(child, className, sizeof className);
    // Can only clear the flag: a visible button other than OK makes it false, and hidden ones
    // don't count.
    if (lstrcmpiA(className, "Button") == 0 && IsWindowVisible(child) && GetDlgCtrlID(child) != IDOK)
        *reinterpret_cast<bool*>(param) = false;
    return TRUE;
}

std::string windowText(HWND window) {
    char text[2000] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}
}

MessageBoxWatcher::MessageBoxWatcher(DWORD watchedThread)
    : threadId(watchedThread), stop(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    // Started in the body because box is declared after thread and must be constructed before
    // watch can write to it.
    thread.start(&MessageBoxWatcher::watch, this);
}

MessageBoxWatcher::~MessageBoxWatcher() {
    SetEvent(stop.get());
}

SeenMessageBox MessageBoxWatcher::result() {
    SetEvent(stop.get());
    thread.join();
    return box;
}

DWORD WINAPI MessageBoxWatcher::watch(void* self) {
    auto* watcher = static_cast<MessageBoxWatcher*>(self);
    DWORD start = GetTickCount();
    // The unsigned difference survives a wrap of the tick count: from 0xFFFFFFF0 to 0x10 is 32 ms.
    while (GetTickCount() - start < GIVE_UP_MS) {
        Search search;
        EnumThreadWindows(watcher->threadId, findDialog, reinterpret_cast<LPARAM>(&search));
        if (search.dialog) {
            SeenMessageBox& box = watcher->box;
            box.seen = true;
            box.caption = windowText(search.dialog);
            box.text = windowText(GetDlgItem(search.dialog, TEXT_CONTROL_ID));
            box.owner = GetWindow(search.dialog, GW_OWNER);
            HWND icon = FindWindowExA(search.dialog, nullptr, "Static", nullptr);
            for (; icon; icon = FindWindowExA(search.dialog, icon, "Static", nullptr))
                if ((GetWindowLongA(icon, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
                    box.icon = reinterpret_cast<HICON>(SendMessageA(icon, STM_GETICON, 0, 0));
            box.onlyOk = GetDlgItem(search.dialog, IDOK) != nullptr;
            EnumChildWindows(search.dialog, checkButton, reinterpret_cast<LPARAM>(&box.onlyOk));
            // Comes last, since the dialog's windows are gone once it closes; posting doesn't wait
            // for that.
            PostMessageA(search.dialog, WM_COMMAND, IDOK, 0);
            return 0;
        }
        // The stop event only ends the watch once the code under test has given up on a box.
        if (WaitForSingleObject(watcher->stop.get(), 10) == WAIT_OBJECT_0)
            return 0;
    }
    return 0;
}
