// byte_stream.h — the two steps a fetch talks to its peer with, over the bare socket or
// through TLS, so that the request and the response loop are the same for both.
#pragma once

#include <cstdint>

class ByteStream {
public:
    // FETCH_OK once every byte is sent, or the fetch result that ended the sending.
    virtual int32_t sendAll(const char* bytes, int length) = 0;
    // FETCH_OK with *received > 0 bytes in buffer, or with *received == 0 once the stream has
    // ended; otherwise the fetch result that ended the receiving.
    virtual int32_t receiveSome(char* buffer, int capacity, int* received) = 0;

protected:
    ~ByteStream() = default;
};
