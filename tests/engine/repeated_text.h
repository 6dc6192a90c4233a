// repeated_text.h — builds the long and deeply nested bodies of the reader's tests.
#pragma once

#include <string>

inline std::string repeat(const std::string& text, int count) {
    std::string out;
    out.reserve(text.size() * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        out += text;
    return out;
}
