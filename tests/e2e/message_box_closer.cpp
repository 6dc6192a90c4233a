// message_box_closer.cpp — answers a message box that the plugin shows inside skimlet-host, for
// the end-to-end tests: waits for a box with the given caption owned by a plugin window of a
// skimlet-host process, prints its text, presses OK and exits 0; exits 1 when none came.
//   message_box_closer CAPTION TIMEOUT_MS
#include "plugin_identity.h"

#include <windows.h>

#include "kit/owners.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const int TEXT_CONTROL_ID = 0xFFFF; // the static control that holds a message box's text

struct Search {
    const char* caption;
    HWND box = nullptr;
};

// Boxes of other programs on the same display (tests running beside this one) are left alone.
bool ownedByHostedPlugin(HWND box) {
    HWND owner = GetWindow(box, GW_OWNER);
    char className[64] = "";
    if (!owner || !GetClassNameA(owner, className, sizeof className) || std::strcmp(className, SKIMLET_CLASS_NAME) != 0)
        return false;
    DWORD processId = 0;
    GetWindowThreadProcessId(owner, &processId);
    const Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process.get())
        return false;
    char image[MAX_PATH] = "";
    DWORD size = sizeof image;
    const bool named = QueryFullProcessImageNameA(process.get(), 0, image, &size) != 0;
    const char* base = std::strrchr(image, '\\');
    return named && _stricmp(base ? base + 1 : image, "skimlet-host.exe") == 0;
}

BOOL CALLBACK findBox(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    char className[32] = "", caption[256] = "";
    GetClassNameA(window, className, sizeof className);
    GetWindowTextA(window, caption, sizeof caption);
    if (std::strcmp(className, "#32770") != 0 || !IsWindowVisible(window) ||
        std::strcmp(caption, search->caption) != 0 || !ownedByHostedPlugin(window))
        return TRUE;
    search->box = window;
    return FALSE;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: message_box_closer CAPTION TIMEOUT_MS\n");
        return 2;
    }
    const DWORD timeout = static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10));
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < timeout) {
        Search search;
        search.caption = argv[1];
        EnumWindows(findBox, reinterpret_cast<LPARAM>(&search));
        if (search.box) {
            char text[2000] = "";
            GetDlgItemTextA(search.box, TEXT_CONTROL_ID, text, sizeof text);
            std::fputs(text, stdout);
            std::fflush(stdout);
            PostMessageA(search.box, WM_COMMAND, IDOK, 0);
            return 0;
        }
        Sleep(50);
    }
    return 1;
}
