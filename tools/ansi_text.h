// ansi_text.h — the plugin's texts, which are in the ANSI code page, and documents in other
// single-byte code pages, as the UTF-8 the tools print and OPML files carry.
#pragma once

#include <cstddef>
#include <string>

// Empty for a text the code page cannot read.
std::string utf8FromCodePage(const char* text, size_t length, unsigned codePage);
std::string ansiToUtf8(const char* text);
