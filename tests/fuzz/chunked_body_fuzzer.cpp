// chunked_body_fuzzer.cpp — the chunked decoder. Any input, decoded in an exact-size buffer,
// stays within it and ends with an outcome. Then the input's bytes are sent as chunks of sizes
// the input chooses, with extensions, hexadecimal in both cases and leading zeros: decoding gives
// the bytes back, and every cut of that encoding gives a prefix of them, never more.
#include "engine/chunked_body.h"
#include "fuzz_require.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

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

std::string encode(const uint8_t* data, size_t size) {
    std::string body;
    size_t at = 0;
    unsigned step = 0;
    while (at < size) {
        const size_t chunk = 1 + (data[at] ^ step++) % 97;
        const size_t taken = chunk < size - at ? chunk : size - at;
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
        body += "\r\n";
        at += taken;
    }
    return body + "0\r\nTrailer: x\r\n\r\n";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    decode(std::string(reinterpret_cast<const char*>(data), size));

    const std::string original(reinterpret_cast<const char*>(data), size);
    const std::string encoded = encode(data, size);
    const Decoding whole = decode(encoded);
    require(whole.result == CHUNKS_COMPLETE && whole.data == original, "an encoding does not decode to its data");
    const size_t cut = size > 0 ? (data[0] * 131u + size) % encoded.size() : 0;
    const Decoding partial = decode(encoded.substr(0, cut));
    require(partial.result == CHUNKS_CUT_SHORT || (partial.result == CHUNKS_COMPLETE && partial.data == original),
            "a cut encoding is not cut short");
    require(original.compare(0, partial.data.size(), partial.data) == 0, "a cut encoding decodes to other bytes");
    return 0;
}
