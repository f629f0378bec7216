// SHA-256: the examples of FIPS 180-4 (one block, two blocks, the 896-bit
// message and a million "a"), and the lengths around the padding's edges,
// each fed whole and in pieces of several sizes.
#include "common/sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

std::string Sha256Of(const std::string& text, size_t pieceSize)
{
    Sha256Context context;
    Sha256Init(&context);
    for (size_t i = 0; i < text.size(); i += pieceSize)
        Sha256Update(&context, text.data() + i, std::min(pieceSize, text.size() - i));
    uint8_t digest[32];
    Sha256Final(&context, digest);
    char hex[65];
    Sha256ToHex(digest, hex);
    return hex;
}

TEST(Sha256, StandardExamplesAndPaddingEdgesWholeAndInPieces)
{
    const struct {
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmn"
         "opqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // 55 bytes leave room for the length in the last block, 56 do not;
        // 63, 64 and 65 end around a whole block.
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(65, 'a'), "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
    };
    for (const auto& c : cases) {
        for (size_t piece : {size_t(1), size_t(7), size_t(64), size_t(1000), c.input.size() + 1}) {
            if (piece == 1 && c.input.size() > 100000)
                continue;
            EXPECT_EQ(Sha256Of(c.input, piece), c.digest) << c.input.size() << " bytes in pieces of " << piece;
        }
    }
    uint8_t digest[32];
    Sha256("abc", 3, digest);
    char hex[65];
    Sha256ToHex(digest, hex);
    EXPECT_STREQ(hex, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

} // namespace
