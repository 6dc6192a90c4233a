// new_item_command.h — the command that announces a new feed item to the notification plugin.
#pragma once

#include <windows.h>

#include <cstddef>

// "@Chimebox.addevent <window> "<caption>: <title>"". Double quotes in the caption and title
// become apostrophes, so that a downloaded title cannot end the quoted argument; what does not
// fit in the buffer is cut from the end, keeping the closing quote.
constexpr size_t newItemCommandSize = 1024;
void formatNewItemCommand(char (&command)[newItemCommandSize], HWND window, const char* caption, const char* title);
