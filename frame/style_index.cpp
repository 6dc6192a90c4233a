// style_index.cpp — maps style names, in any letter case, to the host's style indexes.
#include "style_index.h"

#include "host_interface.h"
#include "kit/ascii_case.h"

// Plain ASCII folding: the locale's collation would weigh hyphens and accents as it likes.
int styleIndexFromName(const char* name) {
    if (!name)
        return -1;
    for (int i = 0; i < STYLE_ELEMENT_COUNT; ++i)
        if (equalsIgnoringAsciiCase(name, STYLE_ELEMENT_NAMES[i]))
            return i + 1;
    return -1;
}
