// The digests of RFC 1321's test suite and the HMAC-MD5 cases of RFC 2104.
#include "common/md5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <string>

namespace {

// The text is fed in pieces of pieceSize, the last one shorter. For example, 80 bytes in pieces of
// 7 make eleven calls of 7 and one of 3, so the digest must not depend on where the input is
// split. Empty text makes no update call at all.
std::string Md5Of(const std::string& text, size_t pieceSize)
{
    Md5Context context;
    Md5Init(&context);
    for (size_t i = 0; i < text.size(); i += pieceSize)
        Md5Update(&context, text.data() + i, std::min(pieceSize, text.size() - i));
    uint8_t digest[16];
    Md5Final(&context, digest);
    // 33 bytes hold 32 hex digits and the terminator that the conversion to std::string relies on.
    char hex[33];
    Md5ToHex(digest, hex);
    return hex;
}

std::string Hex(const uint8_t digest[16])
{
    char hex[33];
    Md5ToHex(digest, hex);
    return hex;
}

TEST(Md5, Rfc1321TestSuiteWholeAndInPieces)
{
    const struct {
        const char* input;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        // Piece sizes: 1, an odd 7, exactly one 64-byte block, and 1000, which is larger than
        // every input, so the whole text goes in one call.
        for (size_t piece : {size_t(1), size_t(7), size_t(64), size_t(1000)})
            EXPECT_EQ(Md5Of(c.input, piece), c.digest) << '"' << c.input << "\" in pieces of " << piece;
    }
}

TEST(Md5, ApopDigestOfRfc1939Example)
{
    // The digest is taken over the greeting's timestamp followed directly by the shared secret,
    // with no separator.
    EXPECT_EQ(Md5Of("<1896.697170952@dbc.mtview.ca.us>tanstaaf", 64),
              "c4c9334bac560ecc979e58001b3e22fb");
}

TEST(HmacMd5, Rfc2104TestCases)
{
    uint8_t digest[16];
    const uint8_t key1[16] = {0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b,
                              0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b};
    // Key and data are passed as pointer and byte count, as byte arrays or as char text. The
    // lengths are explicit, so no terminator is read.
    HmacMd5(key1, sizeof key1, "Hi There", 8, digest);
    EXPECT_EQ(Hex(digest), "9294727a3638bb1c13f48ef8158bfc9d");

    HmacMd5("Jefe", 4, "what do ya want for nothing?", 28, digest);
    EXPECT_EQ(Hex(digest), "750c783e6ab0b503eaa86e310a5db738");

    uint8_t key3[16];
    uint8_t data3[50];
    // Third case: a 16-byte key of 0xAA over 50 bytes of 0xDD.
    memset(key3, 0xAA, sizeof key3);
    memset(data3, 0xDD, sizeof data3);
    HmacMd5(key3, sizeof key3, data3, sizeof data3, digest);
    EXPECT_EQ(Hex(digest), "56be34521d144c88dbb8c733f0e8b3f6");
}

TEST(HmacMd5, KeyLongerThanBlockIsHashedFirst)
{
    // RFC 2202 test case 6: an 80-byte key.
    uint8_t key[80];
    // An 80-byte key is longer than MD5's 64-byte block, so the HMAC first replaces it with its
    // own 16-byte digest.
    memset(key, 0xAA, sizeof key);
    const char* data = "Test Using Larger Than Block-Size Key - Hash Key First";
    uint8_t digest[16];
    HmacMd5(key, sizeof key, data, strlen(data), digest);
    EXPECT_EQ(Hex(digest), "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd");
}

} // namespace
