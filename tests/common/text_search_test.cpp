/*
 * Tests FindTextNoCase, a case-blind search with an optional exclusive end; TrimBlanks, which
 * trims in place; and CopyText and CopyTextN, bounded copies that return how many characters were
 * copied.
 */
#include "common/fixed_text.h"
#include "common/text_search.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(FindTextNoCase, FindsWithoutRegardToCaseWithinTheEnd)
{
    const char* line = "Pigeonwatch.exe /PROFILE:c:\\a.pwpf";
    // The 16 characters before the slash put the match at line + 16.
    EXPECT_EQ(FindTextNoCase(line, "/profile:", nullptr), line + 16);

    const char* text = "abcXYZ";
    EXPECT_EQ(FindTextNoCase(text, "xyz", text + 6), text + 3);
    // The end bounds the whole match: "XYZ" would end at text + 6, past text + 5.
    EXPECT_EQ(FindTextNoCase(text, "xyz", text + 5), nullptr) << "match must lie wholly before the end";
    // An empty or null pattern, a null text, or a pattern longer than the text all give nullptr.
    EXPECT_EQ(FindTextNoCase(text, "", nullptr), nullptr);
    EXPECT_EQ(FindTextNoCase(nullptr, "a", nullptr), nullptr);
    EXPECT_EQ(FindTextNoCase(text, nullptr, nullptr), nullptr);
    EXPECT_EQ(FindTextNoCase("ab", "abc", nullptr), nullptr);
}

TEST(TrimBlanks, RemovesBlanksAndTabsAtBothEnds)
{
    const struct {
        const char* input;
        const char* expected;
    } cases[] = {
        {" \t", ""}, {"", ""}, {"  a b\t", "a b"}, {"x", "x"}, {"\tx \t y  ", "x \t y"},
    };
    for (const auto& c : cases) {
        char buffer[32];
        strcpy(buffer, c.input);
        TrimBlanks(buffer);
        EXPECT_STREQ(buffer, c.expected);
    }
}

TEST(CopyText, CutsToCapacityLessOneAndTerminates)
{
    char field[4];
    // Capacity 4 holds three characters and the terminator, and the count returned is what was
    // copied, not the source length. A null source gives "" and 0, and CopyTextN takes at most n
    // source characters.
    EXPECT_EQ(CopyText(field, sizeof field, "abcdef"), 3u);
    EXPECT_STREQ(field, "abc");
    EXPECT_EQ(CopyText(field, sizeof field, nullptr), 0u);
    EXPECT_STREQ(field, "");
    EXPECT_EQ(CopyTextN(field, sizeof field, "abcdef", 2), 2u);
    EXPECT_STREQ(field, "ab");
}

} // namespace
