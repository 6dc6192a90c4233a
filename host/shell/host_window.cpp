// host_window.cpp — one class per host window, registered and unregistered with it.
#include "host/shell/host_window.h"

namespace devhost {

HWND createHostWindow(HINSTANCE instance, const HostWindow& spec) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = spec.procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = spec.className;
    if (spec.backgroundBrush >= 0)
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(spec.backgroundBrush));
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    if (!RegisterClassA(&windowClass))
        return nullptr;
    HWND window = CreateWindowExA(spec.exStyle, spec.className, spec.title, spec.style, 0, 0, spec.width,
                                  spec.height, nullptr, nullptr, instance, nullptr);
    if (!window)
        UnregisterClassA(spec.className, instance);
    return window;
}

void destroyHostWindow(HWND window, const char* className) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (window) {
        instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
        DestroyWindow(window);
    }
    UnregisterClassA(className, instance);
}

} // namespace devhost
