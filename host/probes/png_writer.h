// png_writer.h — writes 8-bit RGBA pictures as PNG files, uncompressed (stored deflate blocks).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace devhost {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba; // rows top to bottom, 4 bytes per pixel: red, green, blue, alpha
};

bool writePng(const std::string& path, const Picture& picture);

} // namespace devhost
