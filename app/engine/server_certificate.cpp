// server_certificate.cpp: the chain, the name and the dates of a server's
// certificate, and what the certificate prompt shows of it.
#include "app/engine/server_certificate.h"

#include "common/event_trace.h"
#include "common/fixed_text.h"
#include "common/sha256.h"

#include <cstring>
#include <string>

namespace {

// The chain errors that concern only the dates of a certificate.
constexpr DWORD kTimeErrors = CERT_TRUST_IS_NOT_TIME_VALID | CERT_TRUST_IS_NOT_TIME_NESTED |
                              CERT_TRUST_CTL_IS_NOT_TIME_VALID;

// The policy is asked only about the name: the chain's own status already
// tells about the authority and the dates.
constexpr DWORD kPolicyIgnores = 0x00000100 /* SECURITY_FLAG_IGNORE_UNKNOWN_CA */ |
                                 0x00002000 /* SECURITY_FLAG_IGNORE_CERT_DATE_INVALID */;

// Writes a certificate name as X.500 text with the reversed component order. The text starts
// empty, so a failed conversion leaves an empty string, and the last byte is forced to a
// terminator, so a cut-off name is still terminated. Capacity must be at least 1.
void Name(const TlsSystem* system, CERT_NAME_BLOB* name, char* text, size_t capacity)
{
    text[0] = '\0';
    system->nameToString(X509_ASN_ENCODING, name, CERT_X500_NAME_STR | CERT_NAME_STR_REVERSE_FLAG, text,
                         DWORD(capacity));
    text[capacity - 1] = '\0';
}

// Converts a certificate date to a DateTime by copying the SYSTEMTIME byte for byte; the
// static_assert keeps the two layouts in step. If the conversion fails, the date is zeroed and its
// year set to kNoDateYear, so that no date is shown.
void Date(const FILETIME& time, DateTime* date)
{
    SYSTEMTIME system;
    if (!FileTimeToSystemTime(&time, &system)) {
        *date = DateTime();
        date->year = kNoDateYear;
        return;
    }
    static_assert(sizeof system == sizeof *date, "DateTime mirrors SYSTEMTIME");
    memcpy(date, &system, sizeof system);
}

// Measures first, then converts. The measured length counts the terminator: "pop.x" measures 6 and
// ends as 5 wide characters after the resize. A failed measurement gives an empty string.
std::wstring Wide(const char* text)
{
    int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length <= 0)
        return std::wstring();
    std::wstring wide(size_t(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], length);
    wide.resize(size_t(length - 1));
    return wide;
}

// The failures are collected independently by the chain check and the date test. The verdict then
// takes the first one set, in this order.
struct Findings {
    bool notTrusted = false;
    bool otherHost = false;
    bool expired = false;
};

// The chain to a trusted root, and the SSL policy's view of the name.
void CheckChain(const TlsSystem* system, PCCERT_CONTEXT certificate, const char* serverName, Findings* found)
{
    // The chain is requested for server authentication only. The certificate's own store supplies
    // the intermediates the server sent.
    CERT_CHAIN_PARA para = {};
    para.cbSize = sizeof para;
    static char serverAuth[] = szOID_PKIX_KP_SERVER_AUTH;
    LPSTR usages[] = {serverAuth};
    para.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
    para.RequestedUsage.Usage.cUsageIdentifier = 1;
    para.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    if (!system->getCertificateChain(nullptr, certificate, nullptr, certificate->hCertStore, &para, 0, nullptr,
                                     &chain) ||
        chain == nullptr) {
        TraceEvent("certificate chain not built: %lu", static_cast<unsigned long>(GetLastError()));
        found->notTrusted = true;
        return;
    }
    // The chain status is split. Any error bit outside the date bits marks the certificate not
    // trusted, and any date bit marks it expired. A status with both an untrusted root and a
    // lapsed date sets both flags, and the verdict is "not trusted".
    DWORD errors = chain->TrustStatus.dwErrorStatus;
    if ((errors & ~kTimeErrors) != 0)
        found->notTrusted = true;
    if ((errors & kTimeErrors) != 0)
        found->expired = true;

    // A null server name is checked as an empty name; &name[0] is valid even for an empty wstring.
    std::wstring name = Wide(serverName != nullptr ? serverName : "");
    SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl = {};
    ssl.cbSize = sizeof ssl;
    ssl.dwAuthType = AUTHTYPE_SERVER;
    // The policy's unknown-authority and date complaints are suppressed, so its answer adds mainly
    // the name test to what the chain status already said.
    ssl.fdwChecks = kPolicyIgnores;
    ssl.pwszServerName = &name[0];
    CERT_CHAIN_POLICY_PARA policy = {};
    policy.cbSize = sizeof policy;
    policy.pvExtraPolicyPara = &ssl;
    CERT_CHAIN_POLICY_STATUS status = {};
    status.cbSize = sizeof status;
    // A failed policy call or an unexpected error counts as not trusted, a name mismatch as
    // another host, and an expiry still as expired.
    if (!system->verifyChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &status)) {
        found->notTrusted = true;
    } else if (status.dwError == DWORD(CERT_E_CN_NO_MATCH)) {
        found->otherHost = true;
    } else if (status.dwError == DWORD(CERT_E_EXPIRED)) {
        found->expired = true;
    } else if (status.dwError != 0) {
        found->notTrusted = true;
    }
    TraceEvent("certificate chain status 0x%08lx, policy 0x%08lx", static_cast<unsigned long>(errors),
               static_cast<unsigned long>(status.dwError));
    system->freeCertificateChain(chain);
}

} // namespace

// The result starts as "not trusted", so an early return leaves that verdict. The thumbprint,
// names and dates are filled before any check, so the prompt can show them whatever the verdict. A
// pinned thumbprint returns before the chain, name and date checks.
void CheckServerCertificate(const TlsSystem* system, PCCERT_CONTEXT certificate, const char* serverName,
                            const char* trustedThumbprint, TlsCertificate* result)
{
    *result = TlsCertificate();
    result->verdict = TLS_CERT_NOT_TRUSTED;
    if (certificate == nullptr || certificate->pCertInfo == nullptr)
        return;
    uint8_t digest[32];
    Sha256(certificate->pbCertEncoded, certificate->cbCertEncoded, digest);
    Sha256ToHex(digest, result->thumbprint);
    Name(system, &certificate->pCertInfo->Subject, result->subject, sizeof result->subject);
    Name(system, &certificate->pCertInfo->Issuer, result->issuer, sizeof result->issuer);
    Date(certificate->pCertInfo->NotBefore, &result->validFrom);
    Date(certificate->pCertInfo->NotAfter, &result->validUntil);
    if (ThumbprintMatches(trustedThumbprint, result->thumbprint)) {
        result->verdict = TLS_CERT_PINNED;
        return;
    }

    Findings found;
    CheckChain(system, certificate, serverName, &found);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // The dates are also compared with the clock directly: a time before NotBefore or after
    // NotAfter marks the certificate expired, whatever the chain said.
    if (CompareFileTime(&now, &certificate->pCertInfo->NotBefore) < 0 ||
        CompareFileTime(&now, &certificate->pCertInfo->NotAfter) > 0)
        found.expired = true;

    result->verdict = found.notTrusted  ? TLS_CERT_NOT_TRUSTED
                      : found.otherHost ? TLS_CERT_OTHER_HOST
                      : found.expired   ? TLS_CERT_EXPIRED
                                        : TLS_CERT_TRUSTED;
}
