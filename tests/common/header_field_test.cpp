/*
 * Tests two header lookups. FindHeaderField searches header text for a key without regard to case
 * and stops at an optional stop marker. It returns the offsets of the key and of the value, and
 * the value ends at the last line break that has no folding blank after it, or at an optional end
 * marker. GetUnfoldedHeader returns a heap copy of a value with folding and leading blanks
 * removed, or null when the key is missing.
 */
#include "common/header_field.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The value is the slice given by the offsets; the text is not copied or terminated by the search.
std::string Value(const char* text, const HeaderField& field)
{
    return std::string(text + field.valueOffset, field.valueLength);
}

std::string Unfolded(const char* text, const char* key)
{
    char* value = GetUnfoldedHeader(text, key);
    if (value == nullptr)
        return "<none>";
    std::string copy = value;
    free(value);
    return copy;
}

TEST(FindHeaderField, FoldedValueEndsAtUnfoldedLineFeed)
{
    const char* text = "\nSubject: one\r\n\ttwo\r\nFrom: a\r\n\r\nSubject: body";
    // The leading line feed in the key keeps a mid-line "Subject:" from matching. The stop marker
    // ends the search at the blank line, so the body's "Subject: body" is never reached. keyOffset
    // 0 is that line feed, and the value leaves out the carriage return before "From".
    HeaderField field = FindHeaderField(text, "\r\n\r\n", "\nSUBJECT:", nullptr);
    ASSERT_TRUE(field.found);
    EXPECT_EQ(field.keyOffset, 0u);
    EXPECT_EQ(Value(text, field), " one\r\n\ttwo");
}

TEST(FindHeaderField, StopMarkerEndsTheSearch)
{
    const char* text = "\nFrom: a\r\n\r\nX-Unsent: 1\r\n";
    // A key found only after the stop marker leaves every offset at zero. With no stop marker, the
    // lower-case key is found.
    HeaderField field = FindHeaderField(text, "\r\n\r\n", "X-Unsent:", nullptr);
    EXPECT_FALSE(field.found);
    EXPECT_EQ(field.keyOffset, 0u);
    EXPECT_EQ(field.valueOffset, 0u);
    EXPECT_EQ(field.valueLength, 0u);
    EXPECT_TRUE(FindHeaderField(text, nullptr, "x-unsent:", nullptr).found);
}

TEST(FindHeaderField, EndMarkerIsCaseSensitiveAndMayBeMissing)
{
    const char* text = "Received: by b; Tue, 10 Dec 2002 END; more";
    // "END" matches as written and cuts the value before it; "end" never matches, so the value
    // runs to the text's end.
    HeaderField field = FindHeaderField(text, nullptr, "received:", "END");
    EXPECT_EQ(Value(text, field), " by b; Tue, 10 Dec 2002 ");
    field = FindHeaderField(text, nullptr, "received:", "end");
    EXPECT_EQ(Value(text, field), " by b; Tue, 10 Dec 2002 END; more");
}

TEST(FindHeaderField, ValueAtEndOfTextKeepsItsLastCharacter)
{
    // A value that reaches the end of the text without a line break still keeps its final "f".
    const char* text = "\nSubject: abc\r\n def";
    HeaderField field = FindHeaderField(text, "\r\n\r\n", "\nSubject:", nullptr);
    EXPECT_EQ(Value(text, field), " abc\r\n def");
}

TEST(GetUnfoldedHeader, RemovesFoldingAndLeadingBlanks)
{
    const char* text = "+OK\r\nMessage-ID:  <a@b>\r\nSubject: \t one\r\n  \ttwo  three\r\n four\r\n\r\nbody";
    // Leading blanks go, and each line break with the blanks after it becomes one space, while
    // blanks inside a line stay. So "two  three" keeps both spaces, and an empty value gives ""
    // rather than null.
    EXPECT_EQ(Unfolded(text, "\nSUBJECT:"), "one two  three four");
    EXPECT_EQ(Unfolded(text, "\nMESSAGE-ID:"), "<a@b>");
    EXPECT_EQ(Unfolded(text, "\nTo:"), "<none>");
    EXPECT_EQ(Unfolded("\nSubject:\r\n\r\n", "\nSubject:"), "");
}

} // namespace
