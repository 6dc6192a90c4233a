// ansi_text.cpp — ANSI texts as UTF-8, as Windows converts them.
#include "tools/ansi_text.h"

#include "kit/code_pages.h"

#include <windows.h>

#include <cstring>

std::string ansiToUtf8(const char* text) {
    std::string utf8;
    if (convertCodePage(CP_ACP, CP_UTF8, text, std::strlen(text), utf8) != CODE_PAGE_CONVERTED)
        utf8.clear();
    return utf8;
}
