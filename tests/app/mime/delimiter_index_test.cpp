// The delimiter index gives every boundary search the answer of the plain
// range search: letter case, NULs, line ends, keys that begin other keys, and
// matches that would run past the end of the text.
#include "app/mime/delimiter_index.h"
#include "app/mime/mime_search.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct Random {
    uint32_t state = 12345;
    uint32_t Below(uint32_t n)
    {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % n;
    }
};

TEST(DelimiterIndex, AnswersAsTheRangeSearch)
{
    // Few characters, so that delimiter places, matches and near misses are common.
    const char textChars[] = {'\r', '\n', '-', 'a', 'A', 'b', '\0', '\xe9', ' '};
    const char keyChars[] = {'a', 'A', 'b', '-', '\0', '\xe9', ' '};
    Random random;
    for (int round = 0; round < 400; ++round) {
        std::string text;
        uint32_t pieces = random.Below(120);
        for (uint32_t i = 0; i < pieces; ++i) {
            if (random.Below(4) == 0)
                text += "\r\n--";
            else
                text += textChars[random.Below(sizeof textChars)];
        }
        DelimiterIndex* index = NewDelimiterIndex(text.c_str(), text.size());
        ASSERT_NE(index, nullptr);
        for (int k = 0; k < 20; ++k) {
            std::string key = "\r\n--";
            size_t place = text.find("\r\n--", random.Below(uint32_t(text.size()) + 1));
            if (k % 2 == 0 && place != std::string::npos) {
                // What follows a place in the text, its letters' case changed
                // at random, sometimes running past the end of the text.
                size_t n = 1 + random.Below(6);
                for (size_t i = place + 4; i < place + 4 + n; ++i) {
                    char c = i < text.size() ? text[i] : 'a';
                    if (c == '\r' || c == '\n')
                        break;
                    if (random.Below(2) == 0 && c >= 'a' && c <= 'z')
                        c = char(c - 'a' + 'A');
                    key += c;
                }
            }
            if (key.size() == 4) {
                for (uint32_t n = 1 + random.Below(4); n > 0; --n)
                    key += keyChars[random.Below(sizeof keyChars)];
            }
            const DelimiterMatches* matches = FindDelimiterMatches(index, key.data(), key.size());
            ASSERT_NE(matches, nullptr);
            for (size_t from = 0; from <= text.size() + 1; ++from) {
                ASSERT_EQ(NextDelimiter(index, matches, key.size(), from),
                          FindInRange(text.c_str(), from, text.size(), key.data(), key.size()))
                    << "round " << round << " key " << k << " from " << from;
            }
        }
        FreeDelimiterIndex(index);
    }
    EXPECT_EQ(FindDelimiterMatches(nullptr, "\r\n--a", 5), nullptr);
}

} // namespace
