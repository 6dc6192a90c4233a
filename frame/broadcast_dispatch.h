// broadcast_dispatch.h — the commands a broadcast may carry: the host's show-all and hide-all,
// the frame's core commands, and with the prefix removed, the content's commands.
#pragma once

// When the text at *cursor begins with command (byte for byte, case-sensitive), moves the cursor
// past it and answers true; otherwise leaves it and answers false.
bool consumePrefix(const char** cursor, const char* command);

// Runs the tests in their fixed order, each on what the earlier ones left of the text.
void dispatchBroadcast(const char* text);
