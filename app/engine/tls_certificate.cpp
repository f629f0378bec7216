// tls_certificate.cpp: verdicts and thumbprints of server certificates.
#include "app/engine/tls_certificate.h"

#include "app/resources/resource_ids.h"

#include <cctype>

// Only the trusted and pinned verdicts pass.
bool TlsVerdictPasses(TlsVerdict verdict)
{
    return verdict == TLS_CERT_TRUSTED || verdict == TLS_CERT_PINNED;
}

unsigned TlsVerdictTextId(TlsVerdict verdict)
{
    // Any value outside the enum falls through to the "not trusted" text.
    switch (verdict) {
    case TLS_CERT_TRUSTED:
    case TLS_CERT_PINNED:
        return 0;
    case TLS_CERT_OTHER_HOST:
        return IDS_CERT_OTHER_HOST;
    case TLS_CERT_EXPIRED:
        return IDS_CERT_EXPIRED;
    case TLS_CERT_NOT_TRUSTED:
    default:
        return IDS_CERT_NOT_TRUSTED;
    }
}

// Walks the stored text, skipping blanks and colons, and compares each hex digit
// case-insensitively with the thumbprint at the same digit index. "AB:cd..." matches "abcd...". A
// non-hex character, a 65th digit or a mismatch fails at once. Success needs exactly 64 digits and
// a thumbprint that ends there, so an empty stored value never matches.
bool ThumbprintMatches(const char* stored, const char* thumbprint)
{
    if (stored == nullptr || thumbprint == nullptr)
        return false;
    uint32_t digits = 0;
    for (const char* p = stored; *p != '\0'; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == ' ' || c == ':')
            continue;
        if (!isxdigit(c) || digits >= kThumbprintDigits ||
            tolower(c) != tolower(static_cast<unsigned char>(thumbprint[digits])))
            return false;
        ++digits;
    }
    return digits == kThumbprintDigits && thumbprint[digits] == '\0';
}
