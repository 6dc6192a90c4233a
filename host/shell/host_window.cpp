// host_window.cpp — one class per host window, registered and unregistered with it.
#include "host/shell/host_window.h"

namespace devhost {

// Makes a host window with a class of its own and takes both down again, keeping no state between
// calls. The class has to exist before the window and can go only after it, so teardown runs in
// reverse. The class name links the two calls, and the caller must pass the same one to both.
HWND createHostWindow(HINSTANCE instance, const HostWindow& wanted) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = wanted.procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = wanted.className;
    if (wanted.backgroundBrush >= 0)
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(wanted.backgroundBrush));
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    if (!RegisterClassA(&windowClass))
        return nullptr;
    HWND window = CreateWindowExA(wanted.exStyle, wanted.className, wanted.title, wanted.style, 0, 0, wanted.width,
                                  wanted.height, nullptr, nullptr, instance, nullptr);
    if (!window)
        UnregisterClassA(wanted.className, instance);
    return window;
}

void destroyHostWindow(HWND window, const char* className) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (window) {
        // Read before DestroyWindow, after which the handle can no longer be asked.
        instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
        DestroyWindow(window);
    }
    UnregisterClassA(className, instance);
}

} // namespace devhost
