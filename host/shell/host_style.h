// host_style.h — the host's style elements, read from a style file over built-in defaults.
#pragma once

#include "frame/host_interface.h"

#include <string>

namespace devhost {

// Sets every element to the built-in default, then applies the keys found in stylePath
// ("toolbar.color: #303030", ".colorTo", ".gradient", ".textColor", ".font", ".fontHeight").
// An empty path or a missing file leaves the defaults. The elements keep their addresses.
void loadStyle(const std::string& stylePath);

// Null outside 1..STYLE_ELEMENT_COUNT; index -1 gives the element of its own while one is offered for it.
StyleElement* styleElement(int index);
// Whether index -1 (no style named) gets an element of its own, a style unlike the others, or null.
void offerElementForNoStyle(bool offered);

HFONT createStyleFont(const StyleElement* element);
void fillStyleGradient(HDC dc, const RECT& rect, const StyleElement& element);

} // namespace devhost
