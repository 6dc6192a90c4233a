// entry_points.cpp — the plugin's start and stop as the host drives them: the window class,
// the window, the first settings read and placement, the slit, and the release at the end.
#include "entry_points.h"


#include "kit/bounded_format.h"
#include "kit/exception_barrier.h"

#include "base_settings.h"
#include "content_hooks.h"
#include "frame_state.h"
#include "host_functions.h"
#include "host_interface.h"
#include "host_messages.h"
#include "identity.h"
#include "kit/owners.h"
#include "module_paths.h"
#include "window_placement.h"
#include "window_proc.h"
#include "window_surface.h"

namespace {
const UINT ERROR_BOX_FLAGS = MB_OK | MB_TOPMOST | MB_ICONERROR;

void showStartError(HWND owner, const char* text) {
    MessageBoxA(owner, text, "Error", ERROR_BOX_FLAGS);
}

bool findHostFunctions() {
    const char* missing = "";
    if (resolveHostFunctions(&missing))
        return true;
    char text[200];
    const int n = formatInto(text, sizeof text, "Error finding host function %s", missing);
    showStartError(nullptr, n >= 0 ? text : "Error finding host function");
    return false;
}

bool findPaths(PluginFrameState* frame) {
    char modulePath[FRAME_PATH_SIZE] = "";
    DWORD length = GetModuleFileNameA(frame->instance, modulePath, sizeof modulePath);
    // A path cut at the buffer's end would name another settings file.
    if (length == 0 || length >= sizeof modulePath ||
        !deriveModulePaths(modulePath, frame->pluginDirectory, frame->settingsPath, FRAME_PATH_SIZE)) {
        frame->pluginDirectory[0] = '\0';
        frame->settingsPath[0] = '\0';
        showStartError(hostView().hostWindow, "Error reading plugin path");
        return false;
    }
    return true;
}

bool registerWindowClass(WindowClass& registered, HINSTANCE instance) {
    WNDCLASSA windowClass{};
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = pluginWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.lpszClassName = identityNames().className;
    return registered.registerClass(windowClass);
}

HWND createWindow(HINSTANCE instance) {
    return CreateWindowExA(WS_EX_TOOLWINDOW, identityNames().className, nullptr,
                           WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0, nullptr, nullptr,
                           instance, nullptr);
}

// A second start while running would overwrite the running plugin's state: it fails as the
// class registration would, and touches nothing.
bool alreadyRunning() {
    if (!frameView().window)
        return false;
    showStartError(hostView().hostWindow, "Error registering window class");
    return true;
}

int startResult(bool started) {
    if (started && slitWindow())
        tellSlit(slitWindow(), SLIT_MSG_ADD, frameView().window);
    if (!started)
        setSlitWindow(nullptr);
    return started ? 0 : 1;
}
}

bool createPluginWindow(HINSTANCE instance, HWND dockOffer) {
    if (!findHostFunctions())
        return false;
    HostState* hostRecord = hostState();
    PluginFrameState* frame = frameState();
    hostRecord->hostWindow = host().GetBBWnd();
    frame->instance = instance;
    composeNames();
    if (!findPaths(frame))
        return false;
    resetPostedRedraw();

    // A start that fails gives back what it made, the window before its class; one that runs
    // hands both to the stop.
    WindowClass windowClass;
    if (!registerWindowClass(windowClass, instance)) {
        showStartError(hostRecord->hostWindow, "Error registering window class");
        return false;
    }
    Window window(createWindow(instance));
    if (!window.get()) {
        showStartError(hostRecord->hostWindow, "Error creating plugin window");
        return false;
    }
    frame->window = window.get();

    // Never answered false by this system's content; undone all the same, so nothing is left.
    if (!contentInit()) {
        window.reset();
        frame->window = nullptr;
        return false;
    }
    window.release();
    windowClass.release();
    if (dockOffer)
        readBaseSettingsDecidingDock(dockOffer);
    else
        readBaseSettings();
    applyPlacement();
    return true;
}

int beginPlugin(HINSTANCE instance) {
    return runBarred(1, [&] {
        if (alreadyRunning())
            return 1;
        return startResult(createPluginWindow(instance, nullptr));
    });
}

int beginSlitPlugin(HINSTANCE instance, HWND slit) {
    return runBarred(1, [&] {
        if (alreadyRunning())
            return 1;
        setSlitWindow(slit);
        return startResult(createPluginWindow(instance, nullptr));
    });
}

int beginPluginEx(HINSTANCE instance, HWND slit) {
    return runBarred(1, [&] {
        if (alreadyRunning())
            return 1;
        return startResult(createPluginWindow(instance, slit));
    });
}

namespace {
int stopPlugin() {
    PluginFrameState* frame = frameState();
    // Whatever the content's stop ran into, the frame still releases what it owns.
    runBarred([] { contentShutdown(); });
    if (slitWindow()) {
        tellSlit(slitWindow(), SLIT_MSG_REMOVE, frame->window);
        setSlitWindow(nullptr);
    }
    hostState()->font.reset();
    colorKeyBrush().reset();
    frame->surface.reset();
    // Bare, as the start handed them over: the window goes after the content and the drawing
    // objects, the class last, and whether the class went is the stop's answer.
    if (frame->window)
        DestroyWindow(frame->window);
    frame->window = nullptr;
    resetPostedRedraw();
    return UnregisterClassA(identityNames().className, frame->instance) ? 1 : 0;
}
}

int endPlugin(HINSTANCE) {
    return runBarred(0, stopPlugin);
}

// Ids 1 to 6 name a field; every other id the full name. Null for all before the first start.
const char* pluginInfo(int id) {
    return runBarred<const char*>(nullptr, [id] {
        const IdentityNames& names = identityNames();
        switch (id) {
        case ID_NAME:         return names.name;
        case ID_VERSION:      return names.version;
        case ID_AUTHOR:       return names.author;
        case ID_RELEASE_DATE: return names.releaseDate;
        case ID_WEB_PAGE:     return names.webPage;
        case ID_EMAIL:        return names.email;
        }
        return names.fullName;
    });
}
