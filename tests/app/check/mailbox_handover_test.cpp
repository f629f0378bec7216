// mailbox_handover_test.cpp: a session's outcome carried over into the
// mailbox the windows show, with the user's changes made meanwhile.
#include "app/check/mailbox_handover.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace {

MessageEntry Entry(const char* uidl, uint32_t state)
{
    MessageEntry entry = {};
    snprintf(entry.Uidl, sizeof entry.Uidl, "%s", uidl);
    entry.State = state;
    entry.Size = 1000;
    return entry;
}

MessageEntry* Find(Mailbox* mailbox, const char* uidl)
{
    return MailboxFindByUidl(mailbox, uidl, nullptr);
}

int32_t IndexOf(Mailbox* mailbox, const char* uidl)
{
    int32_t index = -1;
    MailboxFindByUidl(mailbox, uidl, &index);
    return index;
}

// "a:2 b:3": each entry's id and state, in list order.
std::string Describe(Mailbox* mailbox)
{
    std::string text;
    for (uint32_t i = 0; i < MailboxCount(mailbox); ++i) {
        const MessageEntry* entry = MailboxEntryAt(mailbox, i);
        text += (text.empty() ? "" : " ") + std::string(entry->Uidl) + ":" + std::to_string(entry->State);
    }
    return text;
}

// What the session does to its copy: confirm "a" and "c" (listed), delete
// "d" on the server (marked), add "e"; "b" is no longer on the server.
void TypicalSession(Mailbox** copy)
{
    MailboxConfirm(*copy, Find(*copy, "a"));
    MailboxConfirm(*copy, Find(*copy, "c"));
    MessageEntry fresh = Entry("e", MSG_NEW);
    ASSERT_EQ(MailboxAdd(copy, &fresh), ST_OK);
    MailboxRemoveAt(*copy, static_cast<uint32_t>(IndexOf(*copy, "d")));
}

TEST(MailboxHandover, SessionOutcomeAndTheUsersChangesMeanwhile)
{
    const struct {
        const char* name;
        std::function<void(Mailbox*)> user;  // on the live mailbox, during the session
        StatusCode status;
        const char* after;
    } cases[] = {
        // Before: a new, b unread, c read, d marked; prepared: a:4 b:4 c:5 d:3.
        {"untouched, success", [](Mailbox*) {}, ST_OK, "a:1 c:2 e:0"},
        {"untouched, failure keeps all", [](Mailbox*) {}, ST_SERVER_ERROR, "a:1 b:4 c:2 e:0"},
        {"marked after the copy: the mark survives",
         [](Mailbox* live) { Find(live, "c")->State = MSG_DELETE; }, ST_OK, "a:1 c:3 e:0"},
        {"unmarked after the DELE: it leaves all the same",
         [](Mailbox* live) { Find(live, "d")->State = MSG_READ; }, ST_OK, "a:1 c:2 e:0"},
        {"opened meanwhile: the user's state",
         [](Mailbox* live) { MailboxConfirm(live, Find(live, "a")); }, ST_OK, "a:1 c:2 e:0"},
        {"marked but gone from the server: it leaves",
         [](Mailbox* live) { Find(live, "b")->State = MSG_DELETE; }, ST_OK, "a:1 c:2 e:0"},
        {"marked, and the check failed: the mark stays",
         [](Mailbox* live) { Find(live, "b")->State = MSG_DELETE; }, ST_SERVER_ERROR, "a:1 b:3 c:2 e:0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mailbox* live = nullptr;
        for (auto [uidl, state] : {std::pair{"a", MSG_NEW}, {"b", MSG_UNREAD}, {"c", MSG_READ}, {"d", MSG_DELETE}}) {
            MessageEntry entry = Entry(uidl, state);
            ASSERT_EQ(MailboxAdd(&live, &entry), ST_OK);
        }
        MessageEntry* a = Find(live, "a");
        MessageEntry* c2 = Find(live, "c");

        MailboxWork* work = nullptr;
        ASSERT_EQ(MailboxWorkBegin(live, false, false, &work), ST_OK);
        EXPECT_EQ(Describe(live), "a:4 b:4 c:5 d:3");
        Mailbox** copy = MailboxWorkCopy(work);
        ASSERT_NE(*copy, live);
        EXPECT_EQ(Describe(*copy), "a:4 b:4 c:5 d:3");
        TypicalSession(copy);
        c.user(live);
        // The copy is the session's alone: the live entries are where they were.
        EXPECT_EQ(Find(live, "a"), a);

        ASSERT_EQ(MailboxWorkApply(work, &live, c.status), ST_OK);
        MailboxWorkFree(&work);
        EXPECT_EQ(work, nullptr);
        EXPECT_EQ(Describe(live), c.after);
        // Entries that stay are the same records (a window's rows stay valid).
        EXPECT_EQ(Find(live, "a"), a);
        EXPECT_EQ(Find(live, "c"), c2);
        const MailboxCounterSet* counters = MailboxCounters(live);
        uint32_t total = counters->NewCount + counters->UnreadCount + counters->OldCount;
        EXPECT_EQ(total, MailboxCount(live));
        EXPECT_EQ(counters->NewCount, 1u);  // "e"
        EXPECT_EQ(counters->TotalSize, 1000u * MailboxCount(live));
        MailboxDestroy(&live);
    }
}

TEST(MailboxHandover, KeptRemovedMessagesAndAnEmptyMailbox)
{
    // Keeping removed messages, the copy is only prepared (0 -> 1) and the
    // session confirms nothing; gone messages stay.
    Mailbox* live = nullptr;
    MessageEntry first = Entry("x", MSG_NEW);
    ASSERT_EQ(MailboxAdd(&live, &first), ST_OK);
    MailboxWork* work = nullptr;
    ASSERT_EQ(MailboxWorkBegin(live, true, false, &work), ST_OK);
    ASSERT_EQ(MailboxWorkApply(work, &live, ST_OK), ST_OK);
    MailboxWorkFree(&work);
    EXPECT_EQ(Describe(live), "x:1");
    MailboxDestroy(&live);

    // An account without a mailbox gets one for the messages a session found.
    ASSERT_EQ(MailboxWorkBegin(nullptr, false, true, &work), ST_OK);
    Mailbox** copy = MailboxWorkCopy(work);
    EXPECT_EQ(*copy, nullptr);
    MessageEntry found = Entry("y", MSG_NEW);
    ASSERT_EQ(MailboxAdd(copy, &found), ST_OK);
    ASSERT_EQ(MailboxWorkApply(work, &live, ST_OK), ST_OK);
    MailboxWorkFree(&work);
    EXPECT_EQ(Describe(live), "y:0");
    EXPECT_EQ(MailboxCounters(live)->NewCount, 1u);
    MailboxDestroy(&live);
}

TEST(MailboxHandover, EntriesWithTheSameIdKeepTheirOwnOutcome)
{
    // Without UIDL, ids may repeat: each live entry follows its own copy.
    Mailbox* live = nullptr;
    for (uint32_t state : {MSG_READ, MSG_DELETE}) {
        MessageEntry entry = Entry(" ", state);
        ASSERT_EQ(MailboxAdd(&live, &entry), ST_OK);
    }
    MailboxWork* work = nullptr;
    ASSERT_EQ(MailboxWorkBegin(live, false, false, &work), ST_OK);
    Mailbox** copy = MailboxWorkCopy(work);
    MailboxConfirm(*copy, 0u);
    MailboxHoldMark(*copy, MailboxEntryAt(*copy, 1));  // an ambiguous mark is kept
    ASSERT_EQ(MailboxWorkApply(work, &live, ST_OK), ST_OK);
    MailboxWorkFree(&work);
    EXPECT_EQ(Describe(live), " :2  :3");
    MailboxDestroy(&live);
}

}  // namespace
