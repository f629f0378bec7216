// Matching a header block against an account's rules and the global rules:
// the table of cases, and matching while another thread changes the rules.
#include "filter/filter_rules.h"
#include "filter/rule_matching.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// One rule as a case row writes it: field number, condition, action bits, text. As the rows use
// them, field 1 is To, 2 is From, 3 is Subject and 4 is the whole raw header block.
struct RuleSpec {
    uint32_t field;
    uint32_t condition;
    uint32_t action;
    const char* text;
};

// Appends the rules in the given order, then writes the default straight into the list. An ASSERT
// failure here returns only from Fill, so the calling test carries on with a part-filled list.
void Fill(RuleList* list, const std::vector<RuleSpec>& rules, uint32_t defaultAction)
{
    for (const RuleSpec& r : rules)
        ASSERT_EQ(RuleListAppend(list, FilterRule{r.field, r.condition, r.action, r.text}), ST_OK);
    list->defaultAction = defaultAction;
}

// The block starts with a bare CRLF, as if it followed the "+OK" line. It ends with a blank line
// and the "." line, so each field of a case sits between a Received and a Date line.
std::string Header(const std::string& fields)
{
    // As the session hands it over: the rest of the "+OK" line, then the fields.
    return "\r\nReceived: by mx.example.org; Tue, 10 Dec 2002 14:03:01 -0500\r\n" + fields +
           "Date: Tue, 10 Dec 2002 14:03:01 -0500\r\n\r\n.\r\n";
}

// Short names so that each case row fits on a line or two.
constexpr uint32_t kContains = CONDITION_CONTAINS;
constexpr uint32_t kNotContains = CONDITION_NOT_CONTAINS;
constexpr uint32_t kBegins = CONDITION_BEGINS_WITH;
constexpr uint32_t kEnds = CONDITION_ENDS_WITH;

// When withGlobal is false, the match gets nullptr for the global list, so globalRules and
// globalDefault are not read. expected is the whole action word returned for the header.
struct MatchCase {
    const char* name;
    std::vector<RuleSpec> rules;
    uint32_t defaultAction;
    bool withGlobal;
    std::vector<RuleSpec> globalRules;
    uint32_t globalDefault;
    std::string header;
    uint32_t expected;
};

TEST(RuleMatching, ActionWordByCase)
{
    // From holds "shop", To holds "example.org" and Subject holds "Big SALE". Most rows are
    // matched against this block.
    const std::string sale = Header("From: Shop <news@shop.example>\r\nTo: bob@example.org\r\nSubject: Big SALE\r\n");
    const std::string noSubject = Header("From: Ann <ann@example.org>\r\nTo: bob@example.org\r\n");
    const std::string emptySubject = Header("From: ann@example.org\r\nSubject:\r\n");
    // "ab" is shorter than any "ends with" text the rows use against it.
    const std::string twoLetters = Header("From: ab\r\nSubject: hello\r\n");
    const std::string mrXyz = Header("From: Mr XYZ\r\nSubject: hello\r\n");
    // "Привет мир" encoded in KOI8-R; the rule holds it in Windows-1251.
    const std::string koi = Header("From: ivan@example.ru\r\nSubject: =?koi8-r?B?8NLJ18XUIM3J0g==?=\r\n");
    const char* cp1251 = "\xcf\xf0\xe8\xe2\xe5\xf2 \xec\xe8\xf0";
    // Subject is folded onto a second line. Reply-To holds "boss", but there is no To field.
    const std::string folded = Header("Subject: Weekly\r\n report\r\nReply-To: boss@example.org\r\n");
    const std::string spam = Header("From: x@example.org\r\nX-Spam-Flag: YES\r\nSubject: hi\r\n");

    // Traced example: in "show from one, delete from both" both rules match. Delete (0x01) is on
    // every match and show (0x08) is on one, giving 0x09. In "delete and save" the delete bit is
    // on one match only, so it drops and save 0x10 stays. In "remove bits" 0x40 is on one match
    // only and drops, while 0x20 and 0x01 are on both, giving 0x21. Account and global matches
    // combine the same way.
    const MatchCase cases[] = {
        // Several matches: the safer action. Delete needs every match, save any.
        {"delete and save: save", {{3, kContains, 0x01, "sale"}, {3, kContains, 0x10, "sale"}}, 0, false, {}, 0,
         sale, 0x10},
        {"save and delete: save", {{3, kContains, 0x10, "sale"}, {3, kContains, 0x01, "sale"}}, 0, false, {}, 0,
         sale, 0x10},
        {"one match: its action", {{3, kContains, 0x19, "sale"}, {2, kContains, 0x01, "nobody"}}, 0, false, {}, 0,
         sale, 0x19},
        {"remove bits on every match stay", {{3, kContains, 0x61, "sale"}, {2, kContains, 0x21, "shop"}}, 0, false,
         {}, 0, sale, 0x21},
        {"show from one, delete from both", {{3, kContains, 0x01, "sale"}, {2, kContains, 0x09, "shop"}}, 0, false,
         {}, 0, sale, 0x09},
        {"account delete, global show", {{3, kContains, 0x01, "sale"}}, 0, true, {{2, kContains, 0x08, "shop"}}, 0,
         sale, 0x08},
        {"global rules alone", {{3, kContains, 0x01, "nothing"}}, 0, true, {{2, kContains, 0x40, "shop"}}, 0, sale,
         0x40},
        // "No Action" shields from the other matches and from the defaults.
        {"no action alone", {{3, kContains, ACTION_NONE, "sale"}}, 0x01, true, {}, 0x12, sale, ACTION_NONE},
        {"no action and delete", {{3, kContains, 0x01, "sale"}, {2, kContains, ACTION_NONE, "shop"}}, 0x01, false,
         {}, 0, sale, ACTION_NONE},
        {"global no action beats account delete", {{3, kContains, 0x01, "sale"}}, 0, true,
         {{2, kContains, ACTION_NONE, "shop"}}, 0, sale, ACTION_NONE},
        // Defaults when nothing matches.
        {"set default", {{3, kContains, 0x10, "other"}}, 0x01, true, {}, 0x12, sale, 0x01},
        {"global default", {}, 0, true, {}, 0x12, sale, 0x12},
        {"no default", {}, 0, false, {}, 0, sale, 0},
        {"rule without action decides nothing", {{3, kContains, 0, "sale"}}, 0x01, false, {}, 0, sale, 0x01},
        // Absent fields and empty texts.
        {"does not contain: absent field", {{3, kNotContains, 0x40, "x"}}, 0, false, {}, 0, noSubject, 0x40},
        {"does not contain: present", {{3, kNotContains, 0x40, "sale"}}, 0, false, {}, 0, sale, 0},
        {"does not contain: other text", {{3, kNotContains, 0x40, "x"}}, 0, false, {}, 0, sale, 0x40},
        {"contains: absent field", {{3, kContains, 0x40, "x"}}, 0, false, {}, 0, noSubject, 0},
        {"begins with: absent field", {{3, kBegins, 0x40, ""}}, 0, false, {}, 0, noSubject, 0},
        {"begins with empty: any subject", {{3, kBegins, 0x40, ""}}, 0, false, {}, 0, emptySubject, 0x40},
        {"contains empty: never", {{3, kContains, 0x40, ""}}, 0, false, {}, 0, sale, 0},
        {"begins with, letter case aside", {{3, kBegins, 0x08, "bIG s"}}, 0, false, {}, 0, sale, 0x08},
        {"begins with: not at the start", {{3, kBegins, 0x08, "SALE"}}, 0, false, {}, 0, sale, 0},
        // "Ends with".
        {"ends with: shorter value", {{2, kEnds, 0x01, "xyz"}}, 0, false, {}, 0, twoLetters, 0},
        {"ends with: matches", {{2, kEnds, 0x01, "xyz"}}, 0, false, {}, 0, mrXyz, 0x01},
        {"ends with: not at the end", {{2, kEnds, 0x01, "mr"}}, 0, false, {}, 0, mrXyz, 0},
        // Decoded and undecoded fields.
        {"KOI8-R subject in Windows-1251", {{3, kContains, 0x08, cp1251}}, 0, false, {}, 0, koi, 0x08},
        {"header compares the raw block", {{4, kContains, 0x08, cp1251}}, 0, false, {}, 0, koi, 0},
        {"header: any field", {{4, kContains, 0x01, "x-spam-flag: yes"}}, 0, false, {}, 0, spam, 0x01},
        {"folded subject joined", {{3, kEnds, 0x08, "weekly report"}}, 0, false, {}, 0, folded, 0x08},
        {"To is not Reply-To", {{1, kContains, 0x01, "boss"}}, 0, false, {}, 0, folded, 0},
        {"To", {{1, kEnds, 0x01, "@EXAMPLE.ORG"}}, 0, false, {}, 0, sale, 0x01},
        // Fields and conditions nobody knows never match.
        {"unknown field", {{9, kNotContains, 0x01, "x"}}, 0, false, {}, 0, sale, 0},
        {"no field", {{0, kNotContains, 0x01, "x"}}, 0, false, {}, 0, sale, 0},
        {"unknown condition", {{3, 7, 0x01, "sale"}}, 0, false, {}, 0, sale, 0},
    };
    // Each case builds fresh lists, so no rule or default carries over from the row before.
    for (const MatchCase& c : cases) {
        RuleList set;
        RuleList global;
        Fill(&set, c.rules, c.defaultAction);
        Fill(&global, c.globalRules, c.globalDefault);
        EXPECT_EQ(MatchMessage(&set, c.withGlobal ? &global : nullptr, c.header.c_str()), c.expected) << c.name;
    }
}

TEST(RuleMatching, WithoutSetOrHeader)
{
    // The set holds one "contains x" rule with save, and its default is 0x01. The global default
    // is 0x12.
    RuleList set;
    Fill(&set, {{3, kContains, 0x10, "x"}}, 0x01);
    RuleList global;
    global.defaultAction = 0x12;
    // With no account set, the result is 0, even though the global list has a default.
    EXPECT_EQ(MatchMessage(nullptr, &global, "Subject: x\r\n"), 0u);
    // With no header, no rule is tried, and the set's own default 0x01 comes back rather than the
    // global 0x12.
    EXPECT_EQ(MatchMessage(&set, &global, nullptr), 0x01u);
    // The global set given as the account's set: its rules count once.
    EXPECT_EQ(MatchMessage(&set, &set, "\r\nSubject: x\r\n"), 0x10u);
}

// "Add filter" appends to a list while the check thread matches it: every
// match sees either the list before or after the change, never one moving.
TEST(RuleMatching, RulesChangedWhileMatching)
{
    RuleList set;
    RuleList global;
    // The "keep" rule always matches the header below, so every result holds at least save 0x10.
    Fill(&set, {{3, kContains, 0x10, "keep"}}, 0);
    const std::string header = Header("Subject: keep this\r\nFrom: someone@example.org\r\n");
    std::atomic<bool> done{false};
    // The thread matches until done is set. 0x18 is the "keep" save plus the show bit of any
    // "someone" rule present at that moment, in either list.
    std::thread matcher([&] {
        while (!done.load()) {
            uint32_t action = MatchMessage(&set, &global, header.c_str());
            ASSERT_TRUE(action == 0x10 || action == 0x18) << action;
        }
    });
    // Each round appends 20 rules: even i goes to the global list, odd i to the set. It then
    // removes each rule by its pointer from the same list, using the same parity test, so both
    // lists end each round as they began.
    for (int round = 0; round < 300; ++round) {
        std::vector<FilterRule*> added;
        for (int i = 0; i < 20; ++i) {
            FilterRule* rule = nullptr;
            ASSERT_EQ(RuleListAppend(i % 2 ? &set : &global, FilterRule{2, kContains, 0x08, "someone"}, &rule),
                      ST_OK);
            added.push_back(rule);
        }
        for (size_t i = 0; i < added.size(); ++i)
            ASSERT_TRUE(RuleListRemove(i % 2 ? &set : &global, added[i]));
    }
    // The thread is joined before set, global and header leave scope, because the lambda holds
    // them by reference.
    done = true;
    matcher.join();
}

TEST(RuleList, ChangesMarkTheListDirtyAndRulesKeepTheirPlace)
{
    RuleList list;
    FilterRule* a = nullptr;
    FilterRule* b = nullptr;
    FilterRule* c = nullptr;
    // The three-argument append hands back the stored rule's address. The later checks rely on
    // that address staying valid.
    ASSERT_EQ(RuleListAppend(&list, FilterRule{2, 1, 1, "a"}, &a), ST_OK);
    ASSERT_EQ(RuleListAppend(&list, FilterRule{2, 1, 1, "b"}, &b), ST_OK);
    for (int i = 0; i < 50; ++i)  // growing the list moves no rule
        ASSERT_EQ(RuleListAppend(&list, FilterRule{3, 1, 1, "filler"}), ST_OK);
    ASSERT_EQ(RuleListAppend(&list, FilterRule{2, 1, 1, "c"}, &c), ST_OK);
    // a still reads "a" after 50 more appends, so its pointer did not move.
    EXPECT_EQ(a->text, "a");
    EXPECT_EQ(RuleAt(&list, 1), b);
    EXPECT_TRUE(list.dirty);

    list.dirty = false;
    // Removing b shifts the first filler into index 1 and keeps c as the last rule.
    EXPECT_TRUE(RuleListRemove(&list, b));
    EXPECT_TRUE(list.dirty);
    EXPECT_FALSE(RuleListRemove(&list, b));  // gone already
    EXPECT_EQ(RuleAt(&list, 1)->text, "filler");
    EXPECT_EQ(RuleAt(&list, RuleCount(&list) - 1), c);

    list.dirty = false;
    // The update rewrites every member of c in place, and the pointer to it stays the same.
    EXPECT_TRUE(RuleListUpdate(&list, c, FilterRule{4, 3, 0x40, "new text"}));
    EXPECT_TRUE(list.dirty);
    EXPECT_EQ(c->field, 4u);
    EXPECT_EQ(c->condition, 3u);
    EXPECT_EQ(c->action, 0x40u);
    EXPECT_EQ(c->text, "new text");
    FilterRule stranger;
    // A rule that was never appended is refused and left unchanged.
    EXPECT_FALSE(RuleListUpdate(&list, &stranger, FilterRule{}));

    list.dirty = false;
    // The fresh list's default is already 0, so setting 0 changes nothing and does not mark the
    // list dirty.
    RuleListSetDefault(&list, 0);
    EXPECT_FALSE(list.dirty);  // unchanged
    RuleListSetDefault(&list, 0x12);
    EXPECT_TRUE(list.dirty);
    EXPECT_EQ(list.defaultAction, 0x12u);

    list.dirty = false;
    // After a clear, an index past the end gives nullptr rather than failing.
    RuleListClear(&list);
    EXPECT_TRUE(list.dirty);
    EXPECT_EQ(RuleCount(&list), 0u);
    EXPECT_EQ(RuleAt(&list, 0), nullptr);
}

}  // namespace
