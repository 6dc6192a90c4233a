// PNG files as other programs read them: exact bytes of a tiny picture, and a picture large
// enough to need several stored blocks.
#include "host/probes/png_writer.h"
#include "plugin_sandbox.h"

#include <gtest/gtest.h>

namespace {

// Checks the files devhost::writePng leaves on disk by reading them back as raw bytes. The tiny
// picture is compared with a fixed byte list, while the large one is taken apart chunk by chunk
// and block by block with bigEndian and slowCrc. The last test covers pictures that must be
// refused.
std::vector<uint8_t> bytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

uint32_t bigEndian(const std::vector<uint8_t>& data, size_t at) {
    // Reads at to at + 3 without a bounds check, so the caller makes sure of four bytes first. The
    // bytes 00 01 38 f4 give 80116.
    return (uint32_t(data[at]) << 24) | (uint32_t(data[at + 1]) << 16) | (uint32_t(data[at + 2]) << 8) | data[at + 3];
}

// Bit by bit, independent of the writer's table.
uint32_t slowCrc(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is mixed in only for a set bit.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

TEST(PngWriter, TinyPictureHasTheExactBytesOfAValidFile) {
    PluginSandbox sandbox;
    devhost::Picture picture;
    picture.width = 2;
    picture.height = 1;
    picture.rgba = {255, 0, 0, 255, 0, 0, 255, 128};
    ASSERT_TRUE(devhost::writePng(sandbox.file("tiny.png"), picture));
    // Computed with Python's zlib.crc32 and zlib.adler32.
    const std::vector<uint8_t> expected = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
        0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xf4, 0x22, 0x7f, 0x8a, 0x00, 0x00, 0x00,
        0x14, 0x49, 0x44, 0x41, 0x54, 0x78, 0x01, 0x01, 0x09, 0x00, 0xf6, 0xff, 0x00, 0xff, 0x00, 0x00, 0xff, 0x00,
        0x00, 0xff, 0x80, 0x0f, 0x7a, 0x03, 0x7e, 0x4a, 0x6e, 0x70, 0x0c, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e,
        0x44, 0xae, 0x42, 0x60, 0x82};
    EXPECT_EQ(bytesOf(sandbox.read("tiny.png")), expected);
}

TEST(PngWriter, LargePictureIsSplitIntoStoredBlocksOfAtMost65535Bytes) {
    PluginSandbox sandbox;
    devhost::Picture picture;
    picture.width = 200;
    picture.height = 100;
    std::vector<uint8_t> rows; // what the file must carry: each row behind filter byte 0
    for (int y = 0; y < picture.height; ++y) {
        rows.push_back(0);
        for (int x = 0; x < picture.width; ++x) {
            for (int c = 0; c < 4; ++c) {
                // The sum wraps at 256: the last byte, at x 199, y 99 and c 3, is 1693 and is
                // stored as 157.
                uint8_t value = static_cast<uint8_t>(x * 7 + y * 3 + c);
                picture.rgba.push_back(value);
                rows.push_back(value);
            }
        }
    }
    ASSERT_TRUE(devhost::writePng(sandbox.file("large.png"), picture));
    std::vector<uint8_t> file = bytesOf(sandbox.read("large.png"));

    size_t idat = 8 + 12 + 13; // signature, then IHDR with its length, type and CRC
    ASSERT_GT(file.size(), idat + 8);
    uint32_t length = bigEndian(file, idat);
    ASSERT_EQ(std::string(file.begin() + idat + 4, file.begin() + idat + 8), "IDAT");
    // The 12 bytes beside the data are length, type and CRC; an IEND has no data and is 12 bytes
    // in total. Once this holds, the reads below stay inside the file.
    ASSERT_EQ(file.size(), idat + 12 + length + 12) << "IDAT, then IEND";
    // A PNG chunk's CRC covers its type and data but not its length field, hence the start at idat
    // + 4 and the 4 extra bytes.
    EXPECT_EQ(bigEndian(file, idat + 8 + length), slowCrc(&file[idat + 4], length + 4));

    std::vector<uint8_t> stream(file.begin() + idat + 8, file.begin() + idat + 8 + length);
    ASSERT_EQ(stream[0], 0x78);
    EXPECT_EQ((stream[0] * 256 + stream[1]) % 31, 0) << "zlib header check bits";
    std::vector<uint8_t> payload;
    size_t at = 2;
    std::vector<size_t> blockSizes;
    bool last = false;
    while (!last) {
        ASSERT_LE(at + 5, stream.size());
        // A stored block has five header bytes: the last-block flag, the size and its complement,
        // both low byte first.
        last = stream[at] == 1;
        EXPECT_TRUE(stream[at] == 0 || stream[at] == 1) << "stored blocks only";
        size_t size = stream[at + 1] | (stream[at + 2] << 8);
        EXPECT_EQ(size ^ 0xFFFF, size_t(stream[at + 3] | (stream[at + 4] << 8)));
        ASSERT_LE(at + 5 + size, stream.size());
        payload.insert(payload.end(), stream.begin() + at + 5, stream.begin() + at + 5 + size);
        blockSizes.push_back(size);
        at += 5 + size;
    }
    // 100 rows of 1 + 200 * 4 = 801 bytes make 80100, so the second block holds 14565.
    EXPECT_EQ(blockSizes, (std::vector<size_t>{65535, 80100 - 65535}));
    EXPECT_EQ(payload, rows);
    ASSERT_EQ(at + 4, stream.size());
    EXPECT_EQ(bigEndian(stream, at), 0x1f69ec47u) << "Adler-32 from Python's zlib";
}

TEST(PngWriter, RefusesPicturesWhoseSizeDoesNotMatchTheirPixels) {
    PluginSandbox sandbox;
    devhost::Picture empty;
    EXPECT_FALSE(devhost::writePng(sandbox.file("empty.png"), empty));
    devhost::Picture shortOfPixels;
    shortOfPixels.width = 2;
    shortOfPixels.height = 2;
    // Two by two pixels need 16 bytes; 12 leave out one pixel.
    shortOfPixels.rgba.assign(12, 0);
    EXPECT_FALSE(devhost::writePng(sandbox.file("short.png"), shortOfPixels));
}

} // namespace
