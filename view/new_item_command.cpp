// new_item_command.cpp — the new-item command's text.
#include "view/new_item_command.h"

#include "kit/bounded_format.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

std::string sanitised(const char* text) {
    // Null counts as empty text, because a std::string cannot be built from a null pointer.
    std::string out = text ? text : "";
    for (char& c : out) {
        if (c == '"')
            c = '\'';
    }
    return out;
}

} // namespace

void formatNewItemCommand(char (&command)[newItemCommandSize], HWND window, const char* caption, const char* title) {
    char head[64];
    // Window handles carry 32 significant bits, so narrowing to unsigned long loses nothing.
    std::string text = formatBounded(head, "@Chimebox.addevent %lu \"",
                                     static_cast<unsigned long>(reinterpret_cast<uintptr_t>(window)));
    text += sanitised(caption) + ": " + sanitised(title);
    // At most 1022 characters stay, leaving two of the 1024 bytes for the closing quote and the
    // terminating null.
    if (text.size() > newItemCommandSize - 2)
        text.resize(newItemCommandSize - 2);
    text += '"';
    std::memcpy(command, text.c_str(), text.size() + 1);
}
