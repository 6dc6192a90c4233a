// about_box.h — the About box: the plugin's full name, date, core version and author.
#pragma once

#include <cstddef>

enum { ABOUT_TEXT_SIZE = 1000 };

// Composes the About text; false when it does not fit (the text is then cut, never overrun).
bool composeAboutText(char* text, size_t size);

// Shows the About box owned by the plugin window; returns when the user closes it.
void showAboutBox();
