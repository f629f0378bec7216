// The result window's rules: pictures of rows and accounts, the order of the
// list by each column, the sort word after header clicks and the header marks.
#include "app/ui/result_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

MessageEntry Entry(const char* from, const char* subject, const char* sizeText, DateTime date = {})
{
    MessageEntry e{};
    strcpy(e.From, from);
    strcpy(e.Subject, subject);
    strcpy(e.SizeText, sizeText);
    e.Date = date;
    return e;
}

// The subjects of the entries sorted with CompareEntries, stable as a list
// control leaves equal rows.
std::vector<std::string> SortedSubjects(std::vector<MessageEntry> entries, uint32_t sortWord)
{
    std::stable_sort(entries.begin(), entries.end(), [sortWord](const MessageEntry& a, const MessageEntry& b) {
        return CompareEntries(&a, &b, sortWord) < 0;
    });
    std::vector<std::string> subjects;
    for (const MessageEntry& e : entries)
        subjects.push_back(e.Subject);
    return subjects;
}

TEST(ResultRules, RowAndAccountPictures)
{
    EXPECT_EQ(EntryImage(MSG_NEW), IMAGE_NEW_MESSAGE);
    EXPECT_EQ(EntryImage(MSG_UNREAD), IMAGE_NEW_MESSAGE);
    EXPECT_EQ(EntryImage(MSG_READ), IMAGE_OLD);
    EXPECT_EQ(EntryImage(MSG_DELETE), IMAGE_ERROR);
    EXPECT_EQ(EntryImage(MSG_UNCONFIRMED_UNREAD), IMAGE_UNCONFIRMED);
    EXPECT_EQ(EntryImage(MSG_UNCONFIRMED_READ), IMAGE_UNCONFIRMED);

    Mailbox mailbox{};
    Account account{};
    struct Case {
        uint32_t result;
        bool hasMailbox;
        uint32_t newCount, unread, old;
        int image;
    } cases[] = {
        {RESULT_OK, true, 1, 0, 5, IMAGE_NEW_MAIL},   {RESULT_RESTORED, true, 0, 2, 0, IMAGE_NEW_MAIL},
        {RESULT_OK, true, 0, 0, 3, IMAGE_OLD},        {RESULT_OK, true, 0, 0, 0, IMAGE_NOTHING},
        {RESULT_OK, false, 0, 0, 0, IMAGE_NOTHING},   {RESULT_NONE, true, 4, 0, 0, IMAGE_UNCONFIRMED},
        {RESULT_ERROR, true, 4, 0, 0, IMAGE_ERROR},   {7, true, 4, 0, 0, IMAGE_NOTHING},
    };
    for (const Case& c : cases) {
        mailbox.counters = MailboxCounterSet{c.newCount, c.unread, c.old, 0};
        account.Mailbox = c.hasMailbox ? &mailbox : nullptr;
        account.CheckResult = c.result;
        EXPECT_EQ(AccountImage(&account), c.image) << c.result << " " << c.newCount << c.unread << c.old;
    }
    EXPECT_EQ(AccountImage(nullptr), IMAGE_NOTHING);
}

TEST(ResultRules, OrderByEachColumn)
{
    const DateTime early{2002, 12, 2, 10, 9, 5, 7, 999};
    const DateTime late{2002, 12, 0, 10, 9, 5, 8, 0};  // a later second; weekday and ms do not count
    const DateTime none{kNoDateYear, 0, 0, 0, 0, 0, 0, 0};
    std::vector<MessageEntry> entries = {
        Entry("bob", "b", "100.0KB", late),
        Entry("Bob", "a", "9.9KB", none),
        Entry("alice", "c", "10.0KB", early),
    };
    EXPECT_EQ(SortedSubjects(entries, COLUMN_FROM), (std::vector<std::string>{"a", "c", "b"}));  // bytes: "B" < "a"
    EXPECT_EQ(SortedSubjects(entries, COLUMN_SUBJECT), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(SortedSubjects(entries, COLUMN_SUBJECT | kSortDescending), (std::vector<std::string>{"c", "b", "a"}));
    // Size texts: shorter first, so 9.9KB, 10.0KB, 100.0KB.
    EXPECT_EQ(SortedSubjects(entries, COLUMN_SIZE), (std::vector<std::string>{"a", "c", "b"}));
    // A message without a date sorts by its stored fields: year 65535 last.
    EXPECT_EQ(SortedSubjects(entries, COLUMN_DATE), (std::vector<std::string>{"c", "b", "a"}));
    // Any other column leaves the order; a null entry is equal to anything.
    EXPECT_EQ(SortedSubjects(entries, 9), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(CompareEntries(nullptr, &entries[0], COLUMN_FROM), 0);

    const MessageEntry same = Entry("x", "s", "1.0KB", early);
    const MessageEntry sameAgain = Entry("x", "t", "1.0KB", early);
    for (uint32_t column = COLUMN_FROM; column < COLUMN_COUNT; ++column) {
        if (column != COLUMN_SUBJECT) {
            EXPECT_EQ(CompareEntries(&same, &sameAgain, column | kSortDescending), 0) << column;
        }
    }
}

TEST(ResultRules, HeaderClicksAndMarks)
{
    // From an ascending sort by date, Subject twice: descending by Subject;
    // then Date keeps the descending direction.
    uint32_t word = COLUMN_DATE;
    word = SortWordAfterClick(word, COLUMN_SUBJECT);
    EXPECT_EQ(word, uint32_t(COLUMN_SUBJECT));
    word = SortWordAfterClick(word, COLUMN_SUBJECT);
    EXPECT_EQ(word, COLUMN_SUBJECT | kSortDescending);
    word = SortWordAfterClick(word, COLUMN_DATE);
    EXPECT_EQ(word, COLUMN_DATE | kSortDescending);

    struct Case {
        const char* text;
        bool mark, descending;
        const char* shown;
    } cases[] = {
        {"Subject ", true, true, "Subject >"}, {"Subject ", true, false, "Subject <"},
        {"Subject >", false, false, "Subject "}, {"Subject <", true, true, "Subject >"},
        {"", true, false, "<"},                {"", false, false, ""},
    };
    for (const Case& c : cases) {
        char shown[32];
        SortHeaderText(c.text, c.mark, c.descending, shown, sizeof shown);
        EXPECT_STREQ(shown, c.shown) << c.text;
    }
    char small[3];
    SortHeaderText("Size ", true, false, small, sizeof small);
    EXPECT_STREQ(small, "Si");
}

}  // namespace
