// png_writer.cpp — the PNG container (signature, IHDR, IDAT, IEND with CRC-32) around a zlib
// stream of stored blocks (with Adler-32): no compression library needed.
#include "host/probes/png_writer.h"

#include <cstdio>

namespace devhost {
namespace {

// Turns a Picture into a complete PNG in memory and then writes it out in one go. writePng puts a
// filter byte before each row, zlibStored wraps those bytes in stored blocks, and putChunk frames
// each part with its length and CRC. A picture whose buffer does not match its dimensions is
// refused before the file is opened. crc32Of fills its lookup table on the first call and reuses
// it afterwards.
uint32_t crc32Of(const uint8_t* data, size_t size, uint32_t crc = 0) {
    static uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        ready = true;
    }
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// The sums start at 1 and 0. For the bytes 1, 2 they go to a = 2, b = 2 and then a = 4, b = 6,
// giving 0x00060004. Reducing at every step keeps both halves within 16 bits.
uint32_t adler32Of(const std::vector<uint8_t>& data) {
    uint32_t a = 1, b = 0;
    for (uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

void putBigEndian(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// The length counts the body alone, while the CRC covers the type and the body. IEND thus has
// length 0 but still a CRC over its four letters.
void putChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& body) {
    putBigEndian(out, static_cast<uint32_t>(body.size()));
    size_t typeStart = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    putBigEndian(out, crc32Of(out.data() + typeStart, out.size() - typeStart));
}

std::vector<uint8_t> zlibStored(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> out = {0x78, 0x01};
    size_t offset = 0;
    // A stored block's length field has 16 bits, so 70000 bytes become a block of 65535 and a last
    // one of 4465. Testing at the end lets empty input still produce the final block a stream must
    // have.
    do {
        size_t length = raw.size() - offset < 65535 ? raw.size() - offset : 65535;
        bool last = offset + length == raw.size();
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<uint8_t>(length));
        out.push_back(static_cast<uint8_t>(length >> 8));
        // The length is repeated as its complement, which decoders compare; both are low byte
        // first, unlike the checksum after the blocks.
        out.push_back(static_cast<uint8_t>(~length));
        out.push_back(static_cast<uint8_t>(~length >> 8));
        out.insert(out.end(), raw.begin() + static_cast<long>(offset), raw.begin() + static_cast<long>(offset + length));
        offset += length;
    } while (offset < raw.size());
    putBigEndian(out, adler32Of(raw));
    return out;
}

} // namespace

bool writePng(const std::string& path, const Picture& picture) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgba.size() != static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 4)
        return false;
    size_t rowBytes = static_cast<size_t>(picture.width) * 4;
    std::vector<uint8_t> raw;
    // One extra byte per row for the filter type: a 2 x 2 picture takes (8 + 1) * 2 = 18 bytes.
    raw.reserve((rowBytes + 1) * static_cast<size_t>(picture.height));
    for (int row = 0; row < picture.height; ++row) {
        raw.push_back(0); // filter type None
        auto start = picture.rgba.begin() + static_cast<long>(rowBytes * static_cast<size_t>(row));
        raw.insert(raw.end(), start, start + static_cast<long>(rowBytes));
    }

    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    putBigEndian(header, static_cast<uint32_t>(picture.width));
    putBigEndian(header, static_cast<uint32_t>(picture.height));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, adaptive filters, no interlace
    putChunk(file, "IHDR", header);
    putChunk(file, "IDAT", zlibStored(raw));
    putChunk(file, "IEND", {});

    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    // fclose comes first in the condition so that the file is closed even after a short write. Its
    // result counts too, because buffered bytes may reach the disk only then.
    return std::fclose(out) == 0 && written;
}

} // namespace devhost
