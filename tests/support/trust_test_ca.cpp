// trust_test_ca.cpp — adds the test sessions' own certificate authority (a DER file) to the Wine
// prefix's LocalMachine ROOT store, so that every program started afterwards trusts the
// loopback servers' certificates it issued. Exit code 0 when the store holds it.
#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: trust_test_ca CA.der\n");
        return 2;
    }
    FILE* file = std::fopen(argv[1], "rb");
    if (!file) {
        std::fprintf(stderr, "trust_test_ca: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<BYTE> der;
    BYTE block[4096];
    size_t count;
    while ((count = std::fread(block, 1, sizeof block, file)) > 0)
        der.insert(der.end(), block, block + count);
    std::fclose(file);

    HCERTSTORE roots = CertOpenStore(CERT_STORE_PROV_SYSTEM_A, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, "ROOT");
    if (!roots) {
        std::fprintf(stderr, "trust_test_ca: cannot open the ROOT store (%lu)\n", GetLastError());
        return 1;
    }
    const BOOL added = CertAddEncodedCertificateToStore(roots, X509_ASN_ENCODING, der.data(),
                                                        static_cast<DWORD>(der.size()), CERT_STORE_ADD_USE_EXISTING,
                                                        nullptr);
    const DWORD error = GetLastError();
    CertCloseStore(roots, 0);
    if (!added) {
        std::fprintf(stderr, "trust_test_ca: the certificate was not added (%lu)\n", error);
        return 1;
    }
    return 0;
}
