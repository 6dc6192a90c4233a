// host_window.cpp — one class per host window, registered and unregistered with it.
#include "host/shell/host_window.h"

#include "kit/owners.h"

namespace devhost {

HWND createHostWindow(HINSTANCE instance, const HostWindow& wanted) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = wanted.procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = wanted.className;
    if (wanted.backgroundBrush >= 0)
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(wanted.backgroundBrush));
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    WindowClass registered;
    if (!registered.registerClass(windowClass))
        return nullptr;
    HWND window = CreateWindowExA(wanted.exStyle, wanted.className, wanted.title, wanted.style, 0, 0, wanted.width,
                                  wanted.height, nullptr, nullptr, instance, nullptr);
    if (window)
        registered.release(); // destroyHostWindow unregisters it with its window
    return window;
}

// Bare: what createHostWindow handed out, given back in the order Windows needs.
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
