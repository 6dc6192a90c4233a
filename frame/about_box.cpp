// about_box.cpp — composes the About text and shows it in a modal message box.
#include "about_box.h"

#include <windows.h>

#include "kit/bounded_format.h"

#include "frame_state.h"
#include "identity.h"

bool composeAboutText(char* text, size_t size) {
    const IdentityNames& names = identityNames();
    return formatCut(text, size, "%s\t\n%s\n(core version: %s)\n\ncreated by %s\n%s", names.fullName,
                     names.releaseDate, coreVersion, names.author, names.webPage) >= 0;
}

void showAboutBox() {
    char text[ABOUT_TEXT_SIZE];
    composeAboutText(text, sizeof text);
    MessageBoxA(frameView().window, text, "About", MB_OK | MB_TOPMOST | MB_ICONINFORMATION);
}
