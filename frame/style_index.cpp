// style_index.cpp — maps style names, in any letter case, to the host's style indexes.
#include "style_index.h"

namespace {
char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Plain ASCII folding: the locale's collation would weigh hyphens and accents as it likes.
bool equalIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (asciiLower(*a) != asciiLower(*b))
            return false;
    return *a == *b;
}
}

int styleIndexFromName(const char* name) {
    static const char* const names[] = {"toolbar", "button", "buttonpressed", "label", "windowlabel", "clock"};
    if (!name)
        return -1;
    for (int i = 0; i < 6; ++i)
        if (equalIgnoringCase(name, names[i]))
            return i + 1;
    return -1;
}
