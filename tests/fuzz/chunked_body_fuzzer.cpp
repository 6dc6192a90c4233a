// chunked_body_fuzzer.cpp — the chunked decoder. Any input, decoded in an exact-size buffer,
// stays within it and ends with an outcome. Then the input's bytes are sent as chunks of sizes
// the input chooses, with extensions, hexadecimal in both cases and leading zeros: decoding gives
// the bytes back, a cut of that encoding gives a prefix of them, never more; with one chunk's
// line end replaced it is malformed, and with one chunk's size grown it never gives the bytes
// back as complete.
#include "engine/chunked_body.h"
#include "fuzz_require.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Decoding {
    ChunkedResult result;
    std::string data;
};

Decoding decode(const std::string& body) {
    std::unique_ptr<char[]> buffer(new char[body.size() ? body.size() : 1]);
    std::memcpy(buffer.get(), body.data(), body.size());
    std::atomic<bool> stop{false};
    size_t length = body.size() + 1;
    const ChunkedResult result = decodeChunked(buffer.get(), body.size(), &length, stop);
    require(length <= body.size(), "the decoded length passes the body");
    require(result == CHUNKS_COMPLETE || result == CHUNKS_CUT_SHORT || result == CHUNKS_MALFORMED,
            "an unstopped decoding gives no outcome");
    return {result, std::string(buffer.get(), length)};
}

struct Encoding {
    std::string body;
    std::vector<size_t> dataEnds;  // where each chunk's data ends in body
    std::vector<size_t> sizeStarts; // where each chunk's size begins
};

Encoding encode(const uint8_t* data, size_t size) {
    Encoding encoding;
    std::string& body = encoding.body;
    size_t at = 0;
    unsigned step = 0;
    while (at < size) {
        const size_t chunk = 1 + (data[at] ^ step++) % 97;
        const size_t taken = chunk < size - at ? chunk : size - at;
        encoding.sizeStarts.push_back(body.size());
        char line[64];
        const char* format = step % 3 == 0 ? "%zx" : step % 3 == 1 ? "%zX" : "000%zx";
        std::snprintf(line, sizeof line, format, taken);
        body += line;
        if (step % 4 == 0)
            body += ";name=\"value\"";
        else if (step % 5 == 0)
            body += " \t;x";
        body += "\r\n";
        body.append(reinterpret_cast<const char*>(data + at), taken);
        encoding.dataEnds.push_back(body.size());
        body += "\r\n";
        at += taken;
    }
    body += "0\r\nTrailer: x\r\n\r\n";
    return encoding;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    decode(std::string(reinterpret_cast<const char*>(data), size));

    const std::string original(reinterpret_cast<const char*>(data), size);
    const Encoding encoding = encode(data, size);
    const std::string& encoded = encoding.body;
    const Decoding whole = decode(encoded);
    require(whole.result == CHUNKS_COMPLETE && whole.data == original, "an encoding does not decode to its data");
    const size_t cut = size > 0 ? (data[0] * 131u + size) % encoded.size() : 0;
    const Decoding partial = decode(encoded.substr(0, cut));
    require(partial.result == CHUNKS_CUT_SHORT || (partial.result == CHUNKS_COMPLETE && partial.data == original),
            "a cut encoding is not cut short");
    require(original.compare(0, partial.data.size(), partial.data) == 0, "a cut encoding decodes to other bytes");
    if (encoding.dataEnds.empty())
        return 0;

    const size_t chunk = (size * 7u + data[size - 1]) % encoding.dataEnds.size();
    std::string broken = encoded;
    const size_t lineEnd = encoding.dataEnds[chunk];
    broken[lineEnd] = static_cast<char>(data[size / 2] == '\r' ? 'x' : data[size / 2]);
    broken[lineEnd + 1] = 'y';
    const Decoding unended = decode(broken);
    require(unended.result == CHUNKS_MALFORMED, "data not followed by its line end is not malformed");
    require(original.compare(0, unended.data.size(), unended.data) == 0, "a malformed encoding decodes to other bytes");

    std::string grown = encoded;
    grown.insert(encoding.sizeStarts[chunk], "1");
    const Decoding larger = decode(grown);
    require(!(larger.result == CHUNKS_COMPLETE && larger.data == original), "a grown chunk decodes as the original");
    return 0;
}
