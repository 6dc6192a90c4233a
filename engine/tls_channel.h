// tls_channel.h — TLS on a stream of the fetcher's own, through the system's SChannel. SSPI only
// computes: every byte goes through the transport's steps, so their abort and idle time hold
// for the handshake too. The server's certificate is checked against the system's trusted
// roots and the host name, always; there is no way to skip that.
#pragma once

#include "engine/byte_stream.h"

#include <windows.h>

#include "kit/owners.h"
#define SECURITY_WIN32
#include <security.h>

#include <cstdint>

// Why a secure connection was refused, for the feed check tool to say in a sentence.
enum TlsFailure : int32_t {
    TLS_NO_FAILURE,
    TLS_UNTRUSTED,  // no chain to a trusted root, or a certificate not meant for a server
    TLS_EXPIRED,    // outside its validity dates
    TLS_WRONG_NAME, // issued for another host
    TLS_PROTOCOL,   // the handshake or a record failed, or a record beyond the bounds
};

class TlsChannel final : public ByteStream {
public:
    // Nothing is allocated or sent before open.
    explicit TlsChannel(ByteStream& carrier) : transport(carrier) {}
    ~TlsChannel();
    TlsChannel(const TlsChannel&) = delete;
    TlsChannel& operator=(const TlsChannel&) = delete;

    // Handshake with host, then the server's validation. FETCH_OK; FETCH_TLS_FAILED or
    // FETCH_CERTIFICATE_REFUSED, with failure() saying why; or the transport's own result.
    int32_t open(const char* host);
    int32_t sendAll(const char* bytes, int length) override;
    // The stream ends with the server's close_notify or when the connection closes.
    int32_t receiveSome(char* buffer, int capacity, int* received) override;
    TlsFailure failure() const { return failed; }

private:
    int32_t handshake(bool renegotiating);
    int32_t refuse(TlsFailure why);
    int32_t receiveMore();
    int32_t decryptNext(bool& tookRecord);
    void keepExtra(const SecBuffer& extra);

    ByteStream& transport;
    CredHandle credentials = {};
    CtxtHandle context = {};
    bool haveCredentials = false;
    bool haveContext = false;
    SecPkgContext_StreamSizes sizes = {};
    wchar_t serverName[256] = {};
    // Encrypted bytes not yet decrypted sit at incoming[encryptedStart, +encryptedLength); a
    // decrypted record's plain bytes not yet handed on sit at plain[0, plainLength), in place
    // before them.
    HeapBlock<char> incoming;
    int encryptedStart = 0;
    int encryptedLength = 0;
    const char* plain = nullptr;
    int plainLength = 0;
    bool ended = false;
    TlsFailure failed = TLS_NO_FAILURE;
};
