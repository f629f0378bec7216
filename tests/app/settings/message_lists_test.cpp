// Message lists in the store: entries of every state written in the stored
// form and read back with the account, the restored result and counters,
// empty and missing lists, and values that are skipped.
#include "app/settings/message_lists.h"

#include <cstring>

#include "app/settings/account_list.h"
#include "settings_test_support.h"

using namespace settings_test;

namespace {

// Adds nothing to CleanStoreTest; the tests build accounts and mailboxes from OpenTestStore.
class MessageLists : public CleanStoreTest {};

// The subject holds ';' and '=' to show that stored lines keep them; a nonzero size gets the text
// "x", which the load below replaces with the KB form.
MessageEntry Entry(const char* uidl, uint32_t state, uint32_t size)
{
    MessageEntry e{};
    strcpy(e.Uidl, uidl);
    snprintf(e.From, sizeof e.From, "from %s", uidl);
    strcpy(e.Subject, "Subject; with = signs");
    e.Size = size;
    strcpy(e.SizeText, size == 0 ? "0" : "x");
    e.Date = DateTime{2002, 12, 3, 4, 10, 15, 30, 0};
    e.State = state;
    return e;
}

TEST_F(MessageLists, EveryStateSurvivesARestart)
{
    StoreHandle store = OpenTestStore();
    ASSERT_EQ(LoadAccounts(store), ST_OK);
    Account* a = nullptr;
    ASSERT_EQ(AddAccount("Home", &a), ST_OK);
    // States 0 to 5, each with a size of state times 1024, so u2 has 2048 bytes.
    for (uint32_t state = 0; state <= 5; ++state) {
        char uidl[8];
        snprintf(uidl, sizeof uidl, "u%u", state);
        MessageEntry e = Entry(uidl, state, state * 1024);
        ASSERT_EQ(MailboxAdd(&a->Mailbox, &e), ST_OK);
    }
    Account* b = nullptr;
    ASSERT_EQ(AddAccount("Empty", &b), ST_OK);
    // AddAccount also accepts a null output pointer; the account is then found by name.
    ASSERT_EQ(AddAccount("Gone", nullptr), ST_OK);
    Account* gone = FindAccount("Gone");
    // With its mailbox destroyed, saving Gone removes its MsgBox key, stale value included.
    MailboxDestroy(&gone->Mailbox);
    PutText(std::string(kStorePath) + "\\Gone\\MsgBox", "old", "stale");
    ASSERT_EQ(SaveMessageLists(), ST_OK);
    EXPECT_EQ(AccountList(), nullptr);  // the list is gone with the save
    EXPECT_EQ(SaveMessageLists(), 1u);  // nothing remembered any more

    DWORD type = 0;
    std::vector<uint8_t> raw;
    ASSERT_TRUE(GetRaw(std::string(kStorePath) + "\\Home\\MsgBox", "u2", &type, &raw));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // The uidl is the value's name and is not part of the line; the state, 2, is the last number
    // before the end marker.
    EXPECT_STREQ(reinterpret_cast<const char*>(raw.data()),
                 ";Fm=;from u2;Rt=;;To=;;Sj=;Subject; with = signs;Sz=;2048;DS=; 2002 12 3 4 10 15 30 2 ;En=;");
    // An account with an empty mailbox still gets an empty MsgBox key.
    EXPECT_TRUE(KeyExists(std::string(kStorePath) + "\\Empty\\MsgBox"));
    EXPECT_FALSE(KeyExists(std::string(kStorePath) + "\\Gone\\MsgBox"));

    // Values are accounts' subkeys only once the accounts were saved; load them back.
    PutNumber(std::string(kStorePath) + "\\Home", "CheckIt", 1);
    PutNumber(std::string(kStorePath) + "\\Empty", "CheckIt", 1);
    // Loading the accounts again reads each MsgBox back into its account's mailbox.
    ASSERT_EQ(LoadAccounts(store), ST_OK);
    const Account* home = FindAccount("Home");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->CheckResult, RESULT_RESTORED);
    // Entries come back in the order they were added, so index i holds the state-i entry.
    ASSERT_EQ(MailboxCount(home->Mailbox), 6u);
    for (uint32_t state = 0; state <= 5; ++state) {
        const MessageEntry* e = MailboxEntryAt(home->Mailbox, state);
        char uidl[8];
        snprintf(uidl, sizeof uidl, "u%u", state);
        EXPECT_STREQ(e->Uidl, uidl);
        EXPECT_EQ(e->State, state);
        EXPECT_EQ(e->Size, state * 1024);
        EXPECT_STREQ(e->Subject, "Subject; with = signs");
    }
    // A size of 0 keeps the stored text "0", while 2048 is shown as 2.0KB.
    EXPECT_STREQ(MailboxEntryAt(home->Mailbox, 0)->SizeText, "0");
    EXPECT_STREQ(MailboxEntryAt(home->Mailbox, 2)->SizeText, "2.0KB");
    // Recounted as after a failed check: nothing dropped, 3..5 count as old.
    const MailboxCounterSet* counters = MailboxCounters(home->Mailbox);
    EXPECT_EQ(counters->NewCount, 1u);
    EXPECT_EQ(counters->UnreadCount, 1u);
    EXPECT_EQ(counters->OldCount, 4u);
    // An empty stored list restores nothing.
    EXPECT_EQ(FindAccount("Empty")->CheckResult, RESULT_NONE);
    EXPECT_EQ(MailboxCount(FindAccount("Empty")->Mailbox), 0u);
}

// Only "good", "block" and the long name load; a text without an end marker, a text missing a
// marker, and a number are dropped.
TEST_F(MessageLists, BadValuesAreSkipped)
{
    std::string box = std::string(kStorePath) + "\\Home\\MsgBox";
    PutText(box, "good", ";Fm=;a;Rt=;;To=;;Sj=;s;Sz=;10;DS=; 2002 1 0 1 0 0 0 9 ;En=;");
    PutText(box, "noend", ";Fm=;a;Rt=;;To=;;Sj=;s;Sz=;10;DS=; 2002 1 0 1 0 0 0 1 ;");
    PutText(box, "nomark", ";Fm=;a;To=;;Sj=;s;Sz=;10;DS=; 2002 1 0 1 0 0 0 1 ;En=;");
    PutNumber(box, "number", 5);
    std::string line = ";Fm=;b;Rt=;;To=;;Sj=;t;Sz=;20;DS=; 2002 1 0 1 0 0 0 1 ;En=;";
    PutRaw(box, "block", REG_BINARY, std::vector<uint8_t>(line.begin(), line.end()));
    std::string longName(300, 'n');
    // The 300-character value name is cut to 128 characters and found under that shorter name.
    PutText(box, longName, ";Fm=;a;Rt=;;To=;;Sj=;s;Sz=;10;DS=; 2002 1 0 1 0 0 0 2 ;En=;");
    ASSERT_EQ(LoadAccounts(OpenTestStore()), ST_OK);
    const Account* home = FindAccount("Home");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->CheckResult, RESULT_RESTORED);
    ASSERT_EQ(MailboxCount(home->Mailbox), 3u);
    int32_t index = -1;
    const MessageEntry* good = MailboxFindByUidl(home->Mailbox, "good", &index);
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->State, MSG_NEW);  // a stored 9 becomes 0
    EXPECT_NE(MailboxFindByUidl(home->Mailbox, std::string(128, 'n').c_str(), &index), nullptr);
    EXPECT_NE(MailboxFindByUidl(home->Mailbox, "block", &index), nullptr);  // a byte block counts
}

}  // namespace
