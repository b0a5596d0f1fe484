// Makes the Wine prefix it runs in trust a certificate authority, for the tests' own
// HTTPS release service: adds the DER file it is given to the machine's Root store.
#include <windows.h>
#include <wincrypt.h>
#include <cstdio>
#include <vector>

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) return 2;
    FILE* f = _wfopen(argv[1], L"rb");
    if (!f) return 3;
    std::vector<unsigned char> der;
    unsigned char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) der.insert(der.end(), buf, buf + n);
    fclose(f);
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
    if (!store) return 4;
    BOOL ok = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), (DWORD)der.size(),
                                               CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    CertCloseStore(store, 0);
    return ok ? 0 : 5;
}
