// host_style.cpp — style defaults, the style file and drawing from an element.
#include "host/shell/host_style.h"

#include "kit/ascii_case.h"
#include "kit/owners.h"

#include "host/shell/rc_settings.h"

#include <cstdio>
#include <cstring>

namespace devhost {
namespace {

// A dark style whose elements differ from each other, so that a wrong index shows.
const StyleElement defaultElements[STYLE_ELEMENT_COUNT] = {
    {RGB(0x30, 0x30, 0x30), RGB(0x10, 0x10, 0x10), RGB(0xE0, 0xE0, 0xE0), STYLE_VERTICAL, "Tahoma", 13},
    {RGB(0x50, 0x50, 0x58), RGB(0x38, 0x38, 0x40), RGB(0xD0, 0xD0, 0xD0), STYLE_VERTICAL, "Tahoma", 13},
    {RGB(0x20, 0x40, 0x70), RGB(0x30, 0x60, 0xA0), RGB(0xFF, 0xFF, 0xFF), STYLE_VERTICAL, "Tahoma", 13},
    {RGB(0x40, 0x40, 0x40), RGB(0x40, 0x40, 0x40), RGB(0xC0, 0xC0, 0xC0), STYLE_SOLID, "Tahoma", 13},
    {RGB(0x28, 0x50, 0x80), RGB(0x18, 0x30, 0x50), RGB(0xFF, 0xFF, 0xFF), STYLE_HORIZONTAL, "Tahoma", 13},
    {RGB(0x30, 0x30, 0x30), RGB(0x30, 0x30, 0x30), RGB(0xA0, 0xC0, 0xE0), STYLE_SOLID, "Tahoma", 11},
};

// For index -1 when a test asks: solid and unlike every other element, so its use shows.
const StyleElement noStyleDefault = {RGB(0x70, 0x20, 0x60), RGB(0x70, 0x20, 0x60), RGB(0xF0, 0xE0, 0x40),
                                     STYLE_SOLID, "Tahoma", 13};

// Zero-based storage for the one-based style indexes: index 1 is elements[0]. It is static, and
// loadStyle assigns in place, so a pointer from styleElement sees the new values after a reload.
StyleElement elements[STYLE_ELEMENT_COUNT];
StyleElement noStyleElement = noStyleDefault;
bool noStyleOffered = false;

// Joins the two names into the key as the style file spells it: "toolbar" and "color" give
// "toolbar.color:".
bool readStyleKey(const std::string& path, const char* element, const char* field, std::string& value) {
    char key[64];
    int n = std::snprintf(key, sizeof key, "%s.%s:", element, field);
    // snprintf returns the length the full key needs, so 64 or more means it was cut. Such a key
    // is refused rather than looked up in part.
    return n > 0 && n < static_cast<int>(sizeof key) && readRcValue(path.c_str(), key, value);
}

// Lays the file's keys over what element already holds. Each key stands alone: one that is missing
// or does not parse leaves its field as it was.
void applyStyleFile(const std::string& path, const char* name, StyleElement& element) {
    std::string value;
    unsigned long color;
    // color must be handled before colorTo, because it sets both ends. With a color line alone the
    // element comes out even, and a colorTo line then replaces just the far end.
    if (readStyleKey(path, name, "color", value) && parseRcColor(value, color)) {
        element.color = color;
        element.colorTo = color; // a solid element needs no colorTo line
    }
    if (readStyleKey(path, name, "colorTo", value) && parseRcColor(value, color))
        element.colorTo = color;
    if (readStyleKey(path, name, "textColor", value) && parseRcColor(value, color))
        element.textColor = color;
    if (readStyleKey(path, name, "gradient", value)) {
        if (equalsIgnoringAsciiCase(value.c_str(), "vertical"))
            element.gradient = STYLE_VERTICAL;
        else if (equalsIgnoringAsciiCase(value.c_str(), "horizontal"))
            element.gradient = STYLE_HORIZONTAL;
        else if (equalsIgnoringAsciiCase(value.c_str(), "solid"))
            element.gradient = STYLE_SOLID;
    }
    // The strict < leaves room for the terminating zero, which size() + 1 copies along. A longer
    // name is ignored whole, not cut.
    if (readStyleKey(path, name, "font", value) && !value.empty() && value.size() < sizeof element.fontFace)
        std::memcpy(element.fontFace, value.c_str(), value.size() + 1);
    int height;
    if (readStyleKey(path, name, "fontHeight", value) && parseRcInt(value, height) && height > 0)
        element.fontHeight = height;
}

} // namespace

void loadStyle(const std::string& stylePath) {
    for (int i = 0; i < STYLE_ELEMENT_COUNT; ++i) {
        // Starting from the default each time keeps values of an earlier style file from showing
        // through where the new one has no key.
        elements[i] = defaultElements[i];
        if (!stylePath.empty())
            applyStyleFile(stylePath, STYLE_ELEMENT_NAMES[i], elements[i]);
    }
}

StyleElement* styleElement(int index) {
    if (index == -1)
        return noStyleOffered ? &noStyleElement : nullptr;
    return index >= 1 && index <= STYLE_ELEMENT_COUNT ? &elements[index - 1] : nullptr;
}

// Also restores the element's default look on each call, so changes written through an earlier
// pointer do not carry over.
void offerElementForNoStyle(bool offered) {
    noStyleOffered = offered;
    noStyleElement = noStyleDefault;
}

// The caller owns the font and must release it with DeleteObject. A positive fontHeight is taken
// by CreateFontA as the height of the character cell, not of the letters alone.
HFONT createStyleFont(const StyleElement* element) {
    if (!element)
        return nullptr;
    return CreateFontA(element->fontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                       element->fontFace);
}

void fillStyleGradient(HDC dc, const RECT& rect, const StyleElement& element) {
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    // Equal end colours would give an even area anyway, so they take the plain brush path whatever
    // the gradient says.
    if (element.gradient == STYLE_SOLID || element.color == element.colorTo) {
        GdiObject<HBRUSH> brush(CreateSolidBrush(element.color));
        FillRect(dc, &rect, brush.get());
        return;
    }
    TRIVERTEX corners[2] = {};
    corners[0].x = rect.left;
    corners[0].y = rect.top;
    // TRIVERTEX colours have 16 bits per channel, with the 8-bit value in the high byte: 0x30
    // becomes 0x3000.
    corners[0].Red = static_cast<COLOR16>(GetRValue(element.color) << 8);
    corners[0].Green = static_cast<COLOR16>(GetGValue(element.color) << 8);
    corners[0].Blue = static_cast<COLOR16>(GetBValue(element.color) << 8);
    corners[1].x = rect.right;
    corners[1].y = rect.bottom;
    corners[1].Red = static_cast<COLOR16>(GetRValue(element.colorTo) << 8);
    corners[1].Green = static_cast<COLOR16>(GetGValue(element.colorTo) << 8);
    corners[1].Blue = static_cast<COLOR16>(GetBValue(element.colorTo) << 8);
    // The two numbers are indexes into corners: 0 is the upper left and 1 the lower right.
    GRADIENT_RECT span = {0, 1};
    // Horizontal is the one value tested for, so any other that gets this far is drawn top to
    // bottom.
    GradientFill(dc, corners, 2, &span, 1,
                 element.gradient == STYLE_HORIZONTAL ? GRADIENT_FILL_RECT_H : GRADIENT_FILL_RECT_V);
}

} // namespace devhost
