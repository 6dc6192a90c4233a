// ansi_text.h — the plugin's texts, which are in the ANSI code page, as the UTF-8 the tools print
// and OPML files carry.
#pragma once

#include <string>

// Empty for a text the code page cannot read.
std::string ansiToUtf8(const char* text);
