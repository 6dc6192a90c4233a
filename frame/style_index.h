// style_index.h — the style names a setting may give and the host's style indexes they mean.
#pragma once

// A style element's name in any letter case gives its index ("toolbar" 1 ... "clock" 6);
// anything else, the empty text too, -1.
int styleIndexFromName(const char* name);
