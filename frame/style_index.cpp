// style_index.cpp — maps style names, in any letter case, to the host's style indexes.
#include "style_index.h"

#include "kit/ascii_case.h"

int styleIndexFromName(const char* name) {
    static const char* const names[] = {"toolbar", "button", "buttonpressed", "label", "windowlabel", "clock"};
    if (!name)
        return -1;
    for (int i = 0; i < 6; ++i)
        if (equalsIgnoringAsciiCase(name, names[i]))
            return i + 1;
    return -1;
}
