// tls_channel.cpp — the client side of TLS through SSPI over a ByteStream: the handshake
// (renegotiation included), the server's validation, and records split or joined in any way
// across receives, within one fixed input buffer.
#include "engine/http_fetcher.h"
#include "engine/tls_channel.h"
#include "kit/code_pages.h"
#include "kit/owners.h"

#include <schannel.h>
#include <wincrypt.h>

#include <cstdlib>
#include <cstring>

namespace {

// A record is at most a 5-byte header, 16 KB of data and 2 KB of expansion; one that cannot
// fit here is no record a server may send.
constexpr int incomingCapacity = 32 * 1024;

constexpr DWORD contextRequest = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                                 ISC_REQ_EXTENDED_ERROR | ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM |
                                 ISC_REQ_MANUAL_CRED_VALIDATION;

struct FreeSspiBuffer {
    void operator()(void* buffer) const { FreeContextBuffer(buffer); }
};
struct FreeCertificate {
    void operator()(PCCERT_CONTEXT certificate) const { CertFreeCertificateContext(certificate); }
};
struct FreeChain {
    void operator()(PCCERT_CHAIN_CONTEXT chain) const { CertFreeCertificateChain(chain); }
};

// The failure a chain's trust status and the SSL policy's error mean; none only when both are
// clean. Under Wine a chain that ends at an unknown root has policy error 0: only the trust
// status tells.
TlsFailure certificateFailure(DWORD trustErrors, DWORD policyError) {
    const DWORD timeErrors = CERT_TRUST_IS_NOT_TIME_VALID | CERT_TRUST_IS_NOT_TIME_NESTED;
    if ((trustErrors & ~timeErrors) != 0)
        return TLS_UNTRUSTED;
    if ((trustErrors & timeErrors) != 0 || policyError == static_cast<DWORD>(CERT_E_EXPIRED))
        return TLS_EXPIRED;
    if (policyError == static_cast<DWORD>(CERT_E_CN_NO_MATCH))
        return TLS_WRONG_NAME;
    return policyError == 0 ? TLS_NO_FAILURE : TLS_UNTRUSTED;
}

TlsFailure validateServer(CtxtHandle* context, wchar_t* serverName) {
    SystemObject<PCCERT_CONTEXT, FreeCertificate> server;
    if (QueryContextAttributesA(context, SECPKG_ATTR_REMOTE_CERT_CONTEXT, server.receive()) != SEC_E_OK ||
        !server.get())
        return TLS_UNTRUSTED;
    char serverAuth[] = szOID_PKIX_KP_SERVER_AUTH;
    LPSTR usages[] = {serverAuth};
    CERT_CHAIN_PARA chainPara = {};
    chainPara.cbSize = sizeof chainPara;
    chainPara.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
    chainPara.RequestedUsage.Usage.cUsageIdentifier = 1;
    chainPara.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
    SystemObject<PCCERT_CHAIN_CONTEXT, FreeChain> chain;
    if (!CertGetCertificateChain(nullptr, server.get(), nullptr, server.get()->hCertStore, &chainPara, 0, nullptr,
                                 chain.receive()) ||
        !chain.get())
        return TLS_UNTRUSTED;

    SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl = {};
    ssl.cbSize = sizeof ssl;
    ssl.dwAuthType = AUTHTYPE_SERVER;
    ssl.pwszServerName = serverName;
    CERT_CHAIN_POLICY_PARA policyPara = {};
    policyPara.cbSize = sizeof policyPara;
    policyPara.pvExtraPolicyPara = &ssl;
    CERT_CHAIN_POLICY_STATUS status = {};
    status.cbSize = sizeof status;
    if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain.get(), &policyPara, &status))
        return TLS_UNTRUSTED;
    return certificateFailure(chain.get()->TrustStatus.dwErrorStatus, status.dwError);
}

} // namespace

TlsChannel::~TlsChannel() {
    if (haveContext)
        DeleteSecurityContext(&context);
    if (haveCredentials)
        FreeCredentialsHandle(&credentials);
}

int32_t TlsChannel::refuse(TlsFailure why) {
    failed = why;
    return why == TLS_PROTOCOL ? FETCH_TLS_FAILED : FETCH_CERTIFICATE_REFUSED;
}

int32_t TlsChannel::open(const char* host) {
    // The last unit stays for the terminating zero.
    size_t units = 0;
    if (wideFromCodePage(CP_ACP, host, std::strlen(host), serverName, sizeof serverName / sizeof serverName[0] - 1,
                         units) != CODE_PAGE_CONVERTED)
        return refuse(TLS_PROTOCOL);
    serverName[units] = L'\0';
    incoming.reset(static_cast<char*>(malloc(incomingCapacity)));
    if (!incoming.get())
        return FETCH_RESPONSE_TOO_LARGE; // nothing could be received without it

    // The certificate is checked here after the handshake, where the failed check can be named.
    SCHANNEL_CRED wanted = {};
    wanted.dwVersion = SCHANNEL_CRED_VERSION;
    wanted.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;
    wanted.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS | SCH_USE_STRONG_CRYPTO;
    char package[] = UNISP_NAME_A;
    TimeStamp expiry;
    if (AcquireCredentialsHandleA(nullptr, package, SECPKG_CRED_OUTBOUND, nullptr, &wanted, nullptr, nullptr,
                                  &credentials, &expiry) != SEC_E_OK)
        return refuse(TLS_PROTOCOL);
    haveCredentials = true;

    int32_t result = handshake(false);
    if (result != FETCH_OK)
        return result;
    if (QueryContextAttributesA(&context, SECPKG_ATTR_STREAM_SIZES, &sizes) != SEC_E_OK ||
        sizes.cbMaximumMessage == 0 || sizes.cbHeader + sizes.cbMaximumMessage + sizes.cbTrailer > incomingCapacity)
        return refuse(TLS_PROTOCOL);
    const TlsFailure validation = validateServer(&context, serverName);
    return validation == TLS_NO_FAILURE ? FETCH_OK : refuse(validation);
}

// Starts a handshake, or the new one a server asked for. A renegotiation's first call offers no
// bytes: SChannel answers with a hello of its own or, where it lets the request pass (Wine's
// does, as TLS 1.2 allows a client), asks for more; the records then go on under the keys they
// had, the bytes after the request still to be decrypted.
int32_t TlsChannel::handshake(bool renegotiating) {
    bool needMore = false;
    for (bool first = true;; first = false) {
        if (!first && (needMore || encryptedLength == 0)) {
            const int32_t result = receiveMore();
            if (result != FETCH_OK)
                return result;
            if (ended)
                return refuse(TLS_PROTOCOL); // closed before the handshake was done
        }
        const bool offering = !(renegotiating && first);
        SecBuffer input[2] = {{offering ? static_cast<unsigned long>(encryptedLength) : 0, SECBUFFER_TOKEN, incoming.get()},
                              {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc inputs = {SECBUFFER_VERSION, 2, input};
        SecBuffer output[1] = {{0, SECBUFFER_TOKEN, nullptr}};
        SecBufferDesc outputs = {SECBUFFER_VERSION, 1, output};
        unsigned long granted = 0;
        const SECURITY_STATUS status =
            InitializeSecurityContextW(&credentials, haveContext ? &context : nullptr, serverName, contextRequest, 0, 0,
                                       haveContext ? &inputs : nullptr, 0, haveContext ? nullptr : &context, &outputs,
                                       &granted, nullptr);
        SystemObject<void*, FreeSspiBuffer> token;
        token.reset(output[0].pvBuffer);
        if (status == SEC_E_INCOMPLETE_MESSAGE) {
            if (!offering)
                return FETCH_OK;
            needMore = true;
            continue;
        }
        needMore = false;
        if (!haveContext && (status == SEC_E_OK || status == SEC_I_CONTINUE_NEEDED))
            haveContext = true;
        if ((status == SEC_E_OK || status == SEC_I_CONTINUE_NEEDED) && output[0].pvBuffer && output[0].cbBuffer > 0) {
            const int32_t result = transport.sendAll(static_cast<const char*>(output[0].pvBuffer),
                                                     static_cast<int>(output[0].cbBuffer));
            if (result != FETCH_OK)
                return result;
        }
        if (status != SEC_E_OK && status != SEC_I_CONTINUE_NEEDED)
            return refuse(TLS_PROTOCOL);
        // Bytes not offered stay for the next call.
        if (offering && haveContext && input[1].BufferType == SECBUFFER_EXTRA)
            keepExtra(input[1]);
        else if (offering)
            encryptedLength = 0;
        if (status == SEC_E_OK)
            return FETCH_OK;
    }
}

// The unread bytes of a buffer SSPI consumed in part are its last cbBuffer bytes.
void TlsChannel::keepExtra(const SecBuffer& extra) {
    const int extraLength = extra.cbBuffer <= static_cast<unsigned long>(encryptedLength)
                                ? static_cast<int>(extra.cbBuffer)
                                : encryptedLength;
    memmove(incoming.get(), incoming.get() + encryptedStart + encryptedLength - extraLength, static_cast<size_t>(extraLength));
    encryptedStart = 0;
    encryptedLength = extraLength;
}

// Appends what the transport has to the encrypted bytes; sets ended when it has no more.
int32_t TlsChannel::receiveMore() {
    if (encryptedStart > 0) {
        memmove(incoming.get(), incoming.get() + encryptedStart, static_cast<size_t>(encryptedLength));
        encryptedStart = 0;
    }
    if (encryptedLength >= incomingCapacity)
        return refuse(TLS_PROTOCOL); // a record larger than any a server may send
    int received = 0;
    const int32_t result = transport.receiveSome(incoming.get() + encryptedLength, incomingCapacity - encryptedLength,
                                                 &received);
    if (result != FETCH_OK)
        return result;
    if (received == 0)
        ended = true;
    encryptedLength += received;
    return FETCH_OK;
}

int32_t TlsChannel::sendAll(const char* bytes, int length) {
    const int pieceLimit = static_cast<int>(sizes.cbMaximumMessage);
    const int wrapped = static_cast<int>(sizes.cbHeader + sizes.cbMaximumMessage + sizes.cbTrailer);
    HeapBlock<char> block(static_cast<char*>(malloc(static_cast<size_t>(wrapped))));
    char* record = block.get();
    if (!record)
        return FETCH_SEND_FAILED;
    int32_t result = FETCH_OK;
    for (int offset = 0; offset < length && result == FETCH_OK;) {
        const int piece = length - offset < pieceLimit ? length - offset : pieceLimit;
        memcpy(record + sizes.cbHeader, bytes + offset, static_cast<size_t>(piece));
        SecBuffer parts[4] = {{sizes.cbHeader, SECBUFFER_STREAM_HEADER, record},
                              {static_cast<unsigned long>(piece), SECBUFFER_DATA, record + sizes.cbHeader},
                              {sizes.cbTrailer, SECBUFFER_STREAM_TRAILER, record + sizes.cbHeader + piece},
                              {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc message = {SECBUFFER_VERSION, 4, parts};
        if (EncryptMessage(&context, 0, &message, 0) != SEC_E_OK) {
            result = refuse(TLS_PROTOCOL);
            break;
        }
        result = transport.sendAll(record, static_cast<int>(parts[0].cbBuffer + parts[1].cbBuffer + parts[2].cbBuffer));
        offset += piece;
    }
    return result;
}

int32_t TlsChannel::receiveSome(char* buffer, int capacity, int* received) {
    *received = 0;
    for (;;) {
        if (plainLength > 0) {
            const int count = plainLength < capacity ? plainLength : capacity;
            memcpy(buffer, plain, static_cast<size_t>(count));
            plain += count;
            plainLength -= count;
            *received = count;
            return FETCH_OK;
        }
        if (failed != TLS_NO_FAILURE)
            return FETCH_TLS_FAILED;
        if (encryptedLength > 0) {
            bool tookRecord = false;
            const int32_t result = decryptNext(tookRecord);
            if (result != FETCH_OK)
                return result;
            // A record without data, such as a server's request for a new handshake, may have
            // come with others behind it, even with the last ones before the closing.
            if (tookRecord)
                continue;
        }
        if (ended)
            return FETCH_OK; // a record cut off by the closing is dropped with it
        const int32_t result = receiveMore();
        if (result != FETCH_OK)
            return result;
    }
}

// Decrypts the first whole record of the encrypted bytes, if there is one yet; tookRecord tells
// whether there was.
int32_t TlsChannel::decryptNext(bool& tookRecord) {
    char* record = incoming.get() + encryptedStart;
    SecBuffer parts[4] = {{static_cast<unsigned long>(encryptedLength), SECBUFFER_DATA, record},
                          {0, SECBUFFER_EMPTY, nullptr},
                          {0, SECBUFFER_EMPTY, nullptr},
                          {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc message = {SECBUFFER_VERSION, 4, parts};
    const SECURITY_STATUS status = DecryptMessage(&context, &message, 0, nullptr);
    if (status == SEC_E_INCOMPLETE_MESSAGE)
        return FETCH_OK;
    tookRecord = true;
    if (status == SEC_I_CONTEXT_EXPIRED) {
        ended = true; // the server's close_notify
        encryptedLength = 0;
        return FETCH_OK;
    }
    if (status != SEC_E_OK && status != SEC_I_RENEGOTIATE)
        return refuse(TLS_PROTOCOL);

    const SecBuffer* data = nullptr;
    const SecBuffer* extra = nullptr;
    for (const SecBuffer& part : parts) {
        if (part.BufferType == SECBUFFER_DATA && !data)
            data = &part;
        else if (part.BufferType == SECBUFFER_EXTRA && !extra)
            extra = &part;
    }
    const unsigned long extraLength =
        extra && extra->cbBuffer <= static_cast<unsigned long>(encryptedLength) ? extra->cbBuffer : 0;
    if (extraLength == static_cast<unsigned long>(encryptedLength))
        return refuse(TLS_PROTOCOL); // a record of no bytes: reading on would never end
    if (status == SEC_I_RENEGOTIATE) {
        SecBuffer rest = {extraLength, SECBUFFER_EXTRA, nullptr};
        keepExtra(rest);
        const int32_t result = handshake(true);
        if (result != FETCH_OK)
            return result;
        const TlsFailure validation = validateServer(&context, serverName);
        return validation == TLS_NO_FAILURE ? FETCH_OK : refuse(validation);
    }
    const char* first = record;
    const char* last = record + encryptedLength;
    if (data && data->cbBuffer > 0) {
        const char* start = static_cast<const char*>(data->pvBuffer);
        // Decrypted in place: the plain bytes lie within the record.
        if (!start || start < first || data->cbBuffer > static_cast<unsigned long>(last - start))
            return refuse(TLS_PROTOCOL);
        plain = start;
        plainLength = static_cast<int>(data->cbBuffer);
    }
    encryptedStart += encryptedLength - static_cast<int>(extraLength);
    encryptedLength = static_cast<int>(extraLength);
    return FETCH_OK;
}
