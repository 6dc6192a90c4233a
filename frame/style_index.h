// style_index.h — the style names a setting may give and the host's style indexes they mean.
#pragma once

// "toolbar" 1 ... "clock" 6, in any letter case; anything else, the empty text too, -1.
int styleIndexFromName(const char* name);
