// tls_certificate.h: what the TLS layer tells a protocol about the server's
// certificate, and the account's trust in one certificate.
//
// After the handshake the layer checks the certificate the server showed
// (net_connection.h, NetStartTls) and fills a TlsCertificate: the verdict,
// and what the certificate prompt shows of it. A certificate passes when the
// system's trusted authorities vouch for it for the server's name within its
// dates, or when the account trusts exactly this certificate: its thumbprint
// is the SHA-256 digest of the whole certificate (as the server sent it, in
// DER), written as 64 hexadecimal digits, and the account stores it
// (ChkTrustedCert, SendTrustedCert). A certificate that the account does not
// trust is checked in full, so a trusted certificate that the server
// replaces is questioned again.
#pragma once
#include "common/date_time.h"

#include <cstdint>

enum TlsVerdict : uint32_t {
    TLS_CERT_TRUSTED = 0,   // a trusted authority vouches for it, for this name, today
    TLS_CERT_PINNED = 1,    // the account trusts exactly this certificate
    TLS_CERT_NOT_TRUSTED,   // no trusted authority vouches for it
    TLS_CERT_OTHER_HOST,    // it names another server
    TLS_CERT_EXPIRED,       // today is outside its dates
};

constexpr uint32_t kThumbprintDigits = 64;

struct TlsCertificate {
    TlsVerdict verdict;
    char thumbprint[kThumbprintDigits + 1];  // lowercase hexadecimal
    char subject[256];                       // "CN=..., O=..., C=..."
    char issuer[256];
    DateTime validFrom;                      // UTC
    DateTime validUntil;                     // UTC
};

// Whether a connection with this verdict may go on to the login.
bool TlsVerdictPasses(TlsVerdict verdict);

// The string-table id of the text that says why a certificate failed
// ("certificate not trusted", "certificate is for another host",
// "certificate expired"); 0 for a verdict that passes.
unsigned TlsVerdictTextId(TlsVerdict verdict);

// Whether the account's stored thumbprint names this certificate. The stored
// value may be written in either letter case and with blanks or colons
// between the digits (as certificate viewers show them); a stored value
// that is empty or not 64 digits names no certificate.
bool ThumbprintMatches(const char* stored, const char* thumbprint);
