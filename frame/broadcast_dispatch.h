// broadcast_dispatch.h — the commands a broadcast may carry: the host's show-all and hide-all,
// the frame's core commands, and with the prefix removed, the content's commands.
#pragma once

#include <cstring>

// When the text at *cursor begins with command (byte for byte, case-sensitive), moves the cursor
// past it and answers true; otherwise leaves it and answers false. Inline so that the readers
// of command texts can be tested without the frame.
inline bool consumePrefix(const char** cursor, const char* command) {
    const size_t length = std::strlen(command);
    if (std::strncmp(*cursor, command, length) != 0)
        return false;
    *cursor += length;
    return true;
}

// Runs the tests in their fixed order, each on what the earlier ones left of the text.
void dispatchBroadcast(const char* text);
