// host_style.h — the host's six style elements, read from a style file over built-in defaults.
#pragma once

#include "frame/host_interface.h"

#include <string>

namespace devhost {

enum { STYLE_ELEMENT_COUNT = 6 };

// Element names in index order: index 1 is "toolbar", 6 is "clock".
const char* styleElementName(int index);

// Sets every element to the built-in default, then applies the keys found in stylePath
// ("toolbar.color: #303030", ".colorTo", ".gradient", ".textColor", ".font", ".fontHeight").
// An empty path or a missing file leaves the defaults. The elements keep their addresses.
void loadStyle(const std::string& stylePath);

StyleElement* styleElement(int index); // null outside 1..6

HFONT createStyleFont(const StyleElement* element);
void fillStyleGradient(HDC dc, const RECT& rect, const StyleElement& element);

} // namespace devhost
