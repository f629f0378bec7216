// The account's trusted certificate against the thumbprint of the one a
// server shows, in the forms a user may paste it; and the verdicts' texts.
#include "app/engine/tls_certificate.h"
#include "app/resources/resource_ids.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kThumbprint = "5d0c9a1e77aa01ff00112233445566778899aabbccddeeff0123456789abcdef";

// Stored forms that must match differ from the shown thumbprint only in letter case, colons or
// blanks; a changed digit, 63 or 65 digits, a non-hex character, an empty string or null must not
// match.
TEST(TlsCertificate, StoredThumbprintMatchesInAnyLetterCaseAndWithSeparators)
{
    std::string colons;
    // Pairs of digits joined by colons: the 64 digits give 32 pairs, 31 colons and 95 characters
    // in all.
    for (size_t i = 0; i < kThumbprint.size(); i += 2)
        colons += (i > 0 ? ":" : "") + kThumbprint.substr(i, 2);
    std::string upper = kThumbprint;
    for (char& c : upper)
        c = char(toupper(static_cast<unsigned char>(c)));
    std::string oneDigitChanged = kThumbprint;
    // Index 40 holds a 'c', so this copy differs from the server's thumbprint in exactly one
    // digit.
    oneDigitChanged[40] = '1';
    const struct {
        std::string stored;
        bool matches;
    } cases[] = {
        {kThumbprint, true},
        {upper, true},
        {colons, true},
        {"5d0c 9a1e " + kThumbprint.substr(8), true},
        {oneDigitChanged, false},
        {kThumbprint.substr(0, 63), false},  // one digit short
        {kThumbprint + "0", false},          // one too many
        {kThumbprint.substr(0, 63) + "g", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ThumbprintMatches(c.stored.c_str(), kThumbprint.c_str()), c.matches) << c.stored;
    EXPECT_FALSE(ThumbprintMatches(nullptr, kThumbprint.c_str()));
    // The certificate's own thumbprint is 64 digits and nothing else.
    EXPECT_FALSE(ThumbprintMatches(kThumbprint.c_str(), colons.c_str()));
    // A null server thumbprint does not match either.
    EXPECT_FALSE(ThumbprintMatches(kThumbprint.c_str(), nullptr));
}

TEST(TlsCertificate, VerdictsThatFailHaveTheirTextsAndTheOthersPass)
{
    // A text id of 0 stands for a verdict that passes and so shows no message.
    const struct {
        TlsVerdict verdict;
        bool passes;
        unsigned text;
    } cases[] = {
        {TLS_CERT_TRUSTED, true, 0},
        {TLS_CERT_PINNED, true, 0},
        {TLS_CERT_NOT_TRUSTED, false, IDS_CERT_NOT_TRUSTED},
        {TLS_CERT_OTHER_HOST, false, IDS_CERT_OTHER_HOST},
        {TLS_CERT_EXPIRED, false, IDS_CERT_EXPIRED},
        {TlsVerdict(99), false, IDS_CERT_NOT_TRUSTED},
    };
    // TlsVerdict(99) is none of the named verdicts; it must fail and fall back to the not-trusted
    // text.
    for (const auto& c : cases) {
        EXPECT_EQ(TlsVerdictPasses(c.verdict), c.passes) << c.verdict;
        EXPECT_EQ(TlsVerdictTextId(c.verdict), c.text) << c.verdict;
    }
}

} // namespace
