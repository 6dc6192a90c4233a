// ascii_case.h — comparisons that ignore the case of ASCII letters only, as TinyXML's own do
// with the C locale: names in documents and addresses, whatever locale the process has set.
#pragma once

inline char foldAsciiCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool startsWithIgnoringAsciiCase(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix) {
        if (!*text || foldAsciiCase(*text) != foldAsciiCase(*prefix))
            return false;
    }
    return true;
}

inline bool equalsIgnoringAsciiCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (foldAsciiCase(*a) != foldAsciiCase(*b))
            return false;
        if (!*a)
            return true;
    }
}
