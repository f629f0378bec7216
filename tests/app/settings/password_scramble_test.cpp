// Scrambling of stored passwords: the documented byte examples, the round trip
// over every character value, and an odd trailing byte.
#include "common/password_scramble.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Scramble(const std::string& text)
{
    std::vector<uint8_t> out(2 * text.size());
    ScramblePassword(text.data(), text.size(), out.data());
    return out;
}

std::string Unscramble(const std::vector<uint8_t>& data)
{
    std::string out(data.size() / 2 + 1, '?');
    size_t length = UnscramblePassword(data.data(), data.size(), out.data());
    EXPECT_EQ(out[length], '\0');
    out.resize(length);
    return out;
}

TEST(PasswordScramble, KnownBytes)
{
    EXPECT_EQ(Scramble("abc"), (std::vector<uint8_t>{0x16, 0x14, 0x26, 0x24, 0x36, 0x34}));
    EXPECT_EQ(Scramble("\xE9"), (std::vector<uint8_t>{0xFE, 0x94}));
    // Position 15 wraps the first byte's high nibble to 0 and, like every
    // later position up to 30, has 5 in the second byte's low nibble.
    std::vector<uint8_t> long17 = Scramble(std::string(17, 'a'));
    EXPECT_EQ(long17[28], 0xF6);
    EXPECT_EQ(long17[29], 0x14);
    EXPECT_EQ(long17[30], 0x06);
    EXPECT_EQ(long17[31], 0x15);
    EXPECT_EQ(long17[32], 0x16);
    EXPECT_EQ(long17[33], 0x15);
}

TEST(PasswordScramble, EveryCharacterRoundTrips)
{
    std::string all;
    for (int c = 1; c < 256; ++c)
        all.push_back(static_cast<char>(c));
    EXPECT_EQ(Unscramble(Scramble(all)), all);
}

TEST(PasswordScramble, OddTrailingByteIgnored)
{
    EXPECT_EQ(Unscramble({0x16, 0x14, 0x26, 0x24, 0x36}), "ab");
    EXPECT_EQ(Unscramble({}), "");
}

}  // namespace
