// ascii_case.h — the case of ASCII letters only, and the comparisons that ignore it: names in
// documents and headers, addresses and settings keys compare alike whatever locale the process
// has set (a locale's folding would weigh accents and other bytes as it likes), and far cheaper
// than the C library's classes under Wine.
#pragma once

#include <cstddef>
#include <string>

inline char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string lowerAscii(std::string text) {
    for (char& c : text)
        c = lowerAscii(c);
    return text;
}

inline bool startsWithIgnoringAsciiCase(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix) {
        if (!*text || lowerAscii(*text) != lowerAscii(*prefix))
            return false;
    }
    return true;
}

// The first `length` bytes of `text`, which need no zero, begin with `prefix`.
inline bool startsWithIgnoringAsciiCase(const char* text, size_t length, const char* prefix) {
    for (size_t i = 0; prefix[i]; ++i) {
        if (i == length || lowerAscii(text[i]) != lowerAscii(prefix[i]))
            return false;
    }
    return true;
}

inline bool equalsIgnoringAsciiCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (lowerAscii(*a) != lowerAscii(*b))
            return false;
        if (!*a)
            return true;
    }
}

// The first `length` bytes of `text` are `word`, and nothing more.
inline bool equalsIgnoringAsciiCase(const char* text, size_t length, const char* word) {
    for (size_t i = 0; i < length; ++i, ++word) {
        if (!*word || lowerAscii(text[i]) != lowerAscii(*word))
            return false;
    }
    return !*word;
}
