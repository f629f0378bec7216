// trust_ca.cpp: pw_trust_ca.exe, which makes the Wine prefix it runs in trust
// a test certificate authority, as a user who trusts their own server's
// authority does: the authority's certificate goes into the current user's
// trusted root certificates (CertAddEncodedCertificateToStore into the
// "ROOT" system store; under Wine no dialog asks first).
//
//   pw_trust_ca.exe [CA_FILE]
//
// CA_FILE is a PEM or DER certificate; without it, the test servers'
// authority (TLS_CA_FILE of %PW_FIXTURE_DIR%\servers.env). Certificates of
// the same subject that an earlier run trusted (an authority made again)
// are removed first, so the store does not fill up. Prints the SHA-256
// thumbprint of the authority's certificate; exit code 0 when it is trusted.
#include "common/sha256.h"
#include "support/mail_fixture.h"

#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

bool ReadFileBytes(const std::string& path, std::vector<BYTE>* bytes)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    BYTE chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes->insert(bytes->end(), chunk, chunk + got);
    fclose(file);
    return !bytes->empty();
}

// The DER bytes of the first certificate of a PEM file, or the file itself.
std::vector<BYTE> Der(const std::vector<BYTE>& file)
{
    std::string text(file.begin(), file.end());
    const std::string begin = "-----BEGIN CERTIFICATE-----";
    const std::string end = "-----END CERTIFICATE-----";
    size_t from = text.find(begin);
    size_t to = from == std::string::npos ? std::string::npos : text.find(end, from);
    if (to == std::string::npos)
        return file;
    std::string pem = text.substr(from, to + end.size() - from);
    DWORD length = 0;
    if (!CryptStringToBinaryA(pem.c_str(), DWORD(pem.size()), CRYPT_STRING_BASE64HEADER, nullptr, &length,
                              nullptr, nullptr))
        return {};
    std::vector<BYTE> der(length);
    if (!CryptStringToBinaryA(pem.c_str(), DWORD(pem.size()), CRYPT_STRING_BASE64HEADER, der.data(), &length,
                              nullptr, nullptr))
        return {};
    der.resize(length);
    return der;
}

} // namespace

int main(int argc, char** argv)
{
    std::string path;
    if (argc > 1) {
        path = MailFixtureWindowsPath(argv[1]);
    } else {
        MailTlsServers servers;
        std::string error;
        if (!MailFixtureLoadTls(&servers, &error)) {
            fprintf(stderr, "pw_trust_ca: %s\n", error.c_str());
            return 2;
        }
        path = servers.caFile;
    }
    std::vector<BYTE> file;
    if (!ReadFileBytes(path, &file)) {
        fprintf(stderr, "pw_trust_ca: cannot read %s\n", path.c_str());
        return 2;
    }
    std::vector<BYTE> der = Der(file);
    PCCERT_CONTEXT authority =
        der.empty() ? nullptr : CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), DWORD(der.size()));
    if (authority == nullptr) {
        fprintf(stderr, "pw_trust_ca: %s holds no certificate\n", path.c_str());
        return 2;
    }
    HCERTSTORE root = CertOpenSystemStoreA(0, "ROOT");
    if (root == nullptr) {
        fprintf(stderr, "pw_trust_ca: no ROOT store (%lu)\n", GetLastError());
        return 1;
    }
    // Earlier authorities of the same name go.
    std::vector<PCCERT_CONTEXT> stale;
    PCCERT_CONTEXT found = nullptr;
    while ((found = CertFindCertificateInStore(root, X509_ASN_ENCODING, 0, CERT_FIND_SUBJECT_NAME,
                                               &authority->pCertInfo->Subject, found)) != nullptr) {
        if (!CertCompareCertificate(X509_ASN_ENCODING, found->pCertInfo, authority->pCertInfo))
            stale.push_back(CertDuplicateCertificateContext(found));
    }
    for (PCCERT_CONTEXT old : stale)
        CertDeleteCertificateFromStore(old);  // frees old
    bool added = CertAddEncodedCertificateToStore(root, X509_ASN_ENCODING, der.data(), DWORD(der.size()),
                                                  CERT_STORE_ADD_REPLACE_EXISTING, nullptr) != FALSE;
    DWORD error = GetLastError();
    CertControlStore(root, 0, CERT_STORE_CTRL_COMMIT, nullptr);
    CertCloseStore(root, 0);

    uint8_t digest[32];
    char thumbprint[65];
    Sha256(der.data(), der.size(), digest);
    Sha256ToHex(digest, thumbprint);
    CertFreeCertificateContext(authority);
    if (!added) {
        fprintf(stderr, "pw_trust_ca: the authority was not added (%lu)\n", error);
        return 1;
    }
    printf("pw_trust_ca: trusted %s (SHA-256 %s), %zu earlier removed\n", path.c_str(), thumbprint,
           stale.size());
    return 0;
}
