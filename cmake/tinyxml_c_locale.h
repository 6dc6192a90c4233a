// tinyxml_c_locale.h — included ahead of each TinyXML source: its character classes become inline
// tests with the C locale's answers. TinyXML asks them for nearly every byte it reads; the C
// library's calls cost 14–28 ns each under Wine, and their answers follow whatever locale the
// process has set (a 1252 locale makes 0xA0 white space). TinyXML's sources stay as they are.
#pragma once

// Every standard header TinyXML includes comes first, so that none of them meets the macros below.
#include <assert.h>
#include <ctype.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace tinyxml_c_locale {

inline int isAlpha(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

inline int isAlnum(int c) {
    return isAlpha(c) || (c >= '0' && c <= '9');
}

inline int isSpace(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

inline int toLower(int c) {
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

} // namespace tinyxml_c_locale

#define isalpha(c) tinyxml_c_locale::isAlpha(c)
#define isalnum(c) tinyxml_c_locale::isAlnum(c)
#define isspace(c) tinyxml_c_locale::isSpace(c)
#define tolower(c) tinyxml_c_locale::toLower(c)
