// A rule's stored text, both forms, read and written; the action texts of
// the rule editor's list.
#include "filter/rule_values.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// When loaded is false, the remaining members of the row are not read.
struct ParseCase {
    std::string stored;
    bool loaded;
    uint32_t field, condition, action;
    const char* text;
};

TEST(RuleValues, ReadingBothForms)
{
    // The new form is "<field condition action>:text". Its numbers are hex, so "80000000" gives
    // 0x80000000 and "12" gives 0x12. The text is everything after the colon, with blanks and
    // further colons kept. The new form takes any field number, while the older form accepts only
    // fields 1 to 4 as rows show, refusing 0 and 5.
    const ParseCase cases[] = {
        {"<2 1 1>:offer", true, 2, 1, 1, "offer"},
        {"<3 3 80000000>:[list]", true, 3, 3, 0x80000000, "[list]"},
        {"<9 1 1>:x", true, 9, 1, 1, "x"},      // any field: it never matches
        {"<2 1 1>:", true, 2, 1, 1, ""},        // an empty text
        {"<2 1 1>:a:b <c>", true, 2, 1, 1, "a:b <c>"},
        {"<4 2 12>: spaced ", true, 4, 2, 0x12, " spaced "},
        {"<1 1 1>abc", false, 0, 0, 0, ""},     // no colon after the numbers
        {"<1 1>:abc", false, 0, 0, 0, ""},      // two numbers
        {"<1 1 1", false, 0, 0, 0, ""},
        {"<1 1 100000000>:x", false, 0, 0, 0, ""},  // beyond 32 bits
        {"<-1 1 1>:x", false, 0, 0, 0, ""},
        // The older form: field, action, text; the condition is "contains".
        {"1 1 abc", true, 1, 1, 1, "abc"},
        {"3 40 two words", true, 3, 1, 0x40, "two words"},
        {"5 1 abc", false, 0, 0, 0, ""},        // field out of range
        {"0 1 abc", false, 0, 0, 0, ""},
        {"1 1 ", false, 0, 0, 0, ""},           // nothing after the second blank
        {"1 1", false, 0, 0, 0, ""},
        {"1 zz abc", false, 0, 0, 0, ""},
        {"", false, 0, 0, 0, ""},
        {std::string("<2 1 1>:cut\0here", 16), true, 2, 1, 1, "cut"},  // read up to a NUL
    };
    for (const ParseCase& c : cases) {
        // The rule starts filled with 7s, so a refused value shows that parsing wrote nothing.
        FilterRule rule{7, 7, 7, "before"};
        bool loaded = ParseRuleValue(c.stored.data(), c.stored.size(), &rule);
        EXPECT_EQ(loaded, c.loaded) << c.stored;
        if (!loaded) {
            EXPECT_EQ(rule.field, 7u) << c.stored << ": a dropped value leaves the rule alone";
            continue;
        }
        EXPECT_EQ(rule.field, c.field) << c.stored;
        EXPECT_EQ(rule.condition, c.condition) << c.stored;
        EXPECT_EQ(rule.action, c.action) << c.stored;
        EXPECT_EQ(rule.text, c.text) << c.stored;
    }
    // Only the given length counts.
    FilterRule rule;
    // Eleven bytes are the eight of "<2 1 1>:" plus "abc".
    EXPECT_TRUE(ParseRuleValue("<2 1 1>:abcdef", 11, &rule));
    EXPECT_EQ(rule.text, "abc");
}

TEST(RuleValues, WrittenInTheNewFormAndReadBack)
{
    EXPECT_EQ(FormatRuleValue(FilterRule{2, 1, 1, "offer"}), "<2 1 1>:offer");
    EXPECT_EQ(FormatRuleValue(FilterRule{3, 3, 0x80000000, "[list]"}), "<3 3 80000000>:[list]");
    EXPECT_EQ(FormatRuleValue(FilterRule{4, 2, 0x7b, ""}), "<4 2 7b>:");
    FilterRule older;
    // The older form "1 12 abc def" gives field 1 and action 0x12, with condition 1 for contains.
    // It is written back as "<1 1 12>:abc def".
    ASSERT_TRUE(ParseRuleValue("1 12 abc def", 12, &older));
    const std::string stored = FormatRuleValue(older);
    EXPECT_EQ(stored, "<1 1 12>:abc def");
    FilterRule back;
    ASSERT_TRUE(ParseRuleValue(stored.data(), stored.size(), &back));
    EXPECT_EQ(FormatRuleValue(back), stored);

    // Numbers are padded to three digits, and wider numbers are written in full.
    EXPECT_EQ(RuleValueName(0), "000");
    EXPECT_EQ(RuleValueName(42), "042");
    EXPECT_EQ(RuleValueName(1000), "1000");
}

TEST(RuleValues, ActionTexts)
{
    // Words are joined with " & " in the order of this list, not in bit order. For example, 0x19
    // is made of 0x01 Delete, 0x08 Show and 0x10 Save, and gives "Show & Save & Delete".
    const ActionNames names = {"Ignore", "Show", "Save", "Delete", "Return", "None", "No Action"};
    // 0x02 has no word of its own, so 0x12 reads "Save" and 0x02 alone reads "None". With
    // 0x80000000 set, the text is "No Action" whatever other bits are set.
    const struct {
        uint32_t action;
        const char* text;
    } cases[] = {
        {0, "None"},
        {0x80000000, "No Action"},
        {0x19, "Show & Save & Delete"},
        {0x10, "Save"},
        {0x12, "Save"},
        {0x0A, "Show"},
        {0x61, "Ignore & Delete & Return"},
        {0x7B, "Ignore & Show & Save & Delete & Return"},
        {0x02, "None"},
        {0x80000002, "No Action"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ActionText(c.action, names), c.text) << std::hex << c.action;
}

}  // namespace
