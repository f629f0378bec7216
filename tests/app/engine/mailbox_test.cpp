// The entry state machine and the mailbox operations.
#include "app/engine/mail_records.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds a zeroed entry; snprintf cuts a uidl that is too long to fit Uidl with its terminator.
MessageEntry Entry(const char* uidl, uint32_t state, uint32_t size = 100)
{
    MessageEntry entry = {};
    snprintf(entry.Uidl, sizeof entry.Uidl, "%s", uidl);
    entry.State = state;
    entry.Size = size;
    return entry;
}

// The entries' states in index order, to compare with an expected list.
std::vector<uint32_t> States(Mailbox* mailbox)
{
    std::vector<uint32_t> states;
    for (uint32_t i = 0; i < MailboxCount(mailbox); ++i)
        states.push_back(MailboxEntryAt(mailbox, i)->State);
    return states;
}

// One mailbox holding one entry in each state 0..5, in that order.
Mailbox* EveryState()
{
    // MailboxAdd creates the mailbox when the pointer is null.
    Mailbox* mailbox = nullptr;
    for (uint32_t state = 0; state <= 5; ++state) {
        char uidl[8];
        // Ids u0 to u5, so each entry's id names its starting state.
        snprintf(uidl, sizeof uidl, "u%u", state);
        MessageEntry entry = Entry(uidl, state);
        EXPECT_EQ(MailboxAdd(&mailbox, &entry), ST_OK);
    }
    return mailbox;
}

TEST(Mailbox, TransitionsOfEveryOperationFromEveryState)
{
    // Each row starts from a fresh EveryState mailbox. Reading the rows: preparing without keeping
    // moves 0 and 1 to 4 and 2 to 5, and with the window open moves all three to 5, while keeping
    // only moves 0 to 1. Confirming maps 0, 1 and 5 to 2 and 4 to 1. Mark earlier read differs
    // from mark all read only by leaving state 0 alone. State 3 stays 3 under every operation.
    const struct {
        const char* operation;
        void (*apply)(Mailbox*);
        std::vector<uint32_t> after;  // new state of the entries that were 0..5
    } cases[] = {
        {"prepare, keep removed", [](Mailbox* m) { MailboxPrepare(m, true, false); }, {1, 1, 2, 3, 4, 5}},
        {"prepare, keep removed, window open", [](Mailbox* m) { MailboxPrepare(m, true, true); }, {1, 1, 2, 3, 4, 5}},
        {"prepare", [](Mailbox* m) { MailboxPrepare(m, false, false); }, {4, 4, 5, 3, 4, 5}},
        {"prepare, window open", [](Mailbox* m) { MailboxPrepare(m, false, true); }, {5, 5, 5, 3, 4, 5}},
        {"confirm each",
         [](Mailbox* m) {
             for (uint32_t i = 0; i < MailboxCount(m); ++i)
                 MailboxConfirm(m, i);
         },
         {2, 2, 2, 3, 1, 2}},
        {"mark all read", [](Mailbox* m) { MailboxMarkAllRead(m); }, {2, 2, 2, 3, 5, 5}},
        {"mark earlier read", [](Mailbox* m) { MailboxMarkEarlierRead(m); }, {0, 2, 2, 3, 5, 5}},
    };
    for (const auto& c : cases) {
        Mailbox* mailbox = EveryState();
        c.apply(mailbox);
        EXPECT_EQ(States(mailbox), c.after) << c.operation;
        MailboxDestroy(&mailbox);
        // MailboxDestroy frees the mailbox and sets the caller's pointer to null.
        EXPECT_EQ(mailbox, nullptr);
    }
}

TEST(Mailbox, RecountDropsUnconfirmedAndMarkedOnlyAfterSuccess)
{
    Mailbox* mailbox = EveryState();
    // MailboxAdd does not update the counters; they stay 0 until a recount.
    EXPECT_EQ(MailboxCounters(mailbox)->OldCount, 0u) << "counters wait for the recount";

    // A failed check removes nothing but still counts: one new (state 0), one unread (state 1),
    // four old (states 2 to 5), and 600 bytes for six entries of 100.
    MailboxRecount(mailbox, ST_SERVER_ERROR);
    EXPECT_EQ(MailboxCount(mailbox), 6u);
    MailboxCounterSet* counters = MailboxCounters(mailbox);
    EXPECT_EQ(counters->NewCount, 1u);
    EXPECT_EQ(counters->UnreadCount, 1u);
    EXPECT_EQ(counters->OldCount, 4u);
    EXPECT_EQ(counters->TotalSize, 600u);

    // A successful check drops states 3, 4 and 5, leaving u0, u1 and u2; the size falls to 3 × 100
    // = 300.
    MailboxRecount(mailbox, ST_OK);
    EXPECT_EQ(States(mailbox), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(counters->NewCount, 1u);
    EXPECT_EQ(counters->UnreadCount, 1u);
    EXPECT_EQ(counters->OldCount, 1u);
    EXPECT_EQ(counters->TotalSize, 300u);
    int32_t index = 0;
    // u4 is gone from the id lookup too, and u2 is found at index 2, its new position.
    EXPECT_EQ(MailboxFindByUidl(mailbox, "u4", &index), nullptr) << "index follows the removal";
    EXPECT_EQ(MailboxFindByUidl(mailbox, "u2", &index)->State, 2u);
    EXPECT_EQ(index, 2);
    MailboxDestroy(&mailbox);
}

TEST(Mailbox, MarkAllReadCountsMarkedEntryAsOld)
{
    Mailbox* mailbox = nullptr;
    MessageEntry marked = Entry("a", MSG_DELETE, 10);
    MessageEntry fresh = Entry("b", MSG_NEW, 20);
    MailboxAdd(&mailbox, &marked);
    MailboxAdd(&mailbox, &fresh);
    // MarkAllRead refreshes the counters itself: the marked entry stays 3 but counts as old, and
    // the total is 10 + 20 = 30.
    MailboxMarkAllRead(mailbox);
    EXPECT_EQ(States(mailbox), (std::vector<uint32_t>{3, 2}));
    EXPECT_EQ(MailboxCounters(mailbox)->OldCount, 2u);
    EXPECT_EQ(MailboxCounters(mailbox)->NewCount, 0u);
    EXPECT_EQ(MailboxCounters(mailbox)->TotalSize, 30u);
    MailboxDestroy(&mailbox);
}

TEST(Mailbox, AddCreatesCopiesAndRepairsStateLookupIsExactAndFirst)
{
    Mailbox* mailbox = nullptr;
    // 7 lies outside the states 0 to 5; Add stores it as MSG_NEW.
    MessageEntry entry = Entry("abc", 7);
    ASSERT_EQ(MailboxAdd(&mailbox, &entry), ST_OK);
    ASSERT_NE(mailbox, nullptr);
    EXPECT_EQ(MailboxEntryAt(mailbox, 0)->State, MSG_NEW) << "state 7 from storage becomes 0";
    // Add keeps its own copy, so the caller's entry may go out of scope.
    EXPECT_NE(MailboxEntryAt(mailbox, 0), &entry);

    MessageEntry second = Entry("abc", MSG_READ);
    ASSERT_EQ(MailboxAdd(&mailbox, &second), ST_OK);
    // Preset to -2 to see that a miss writes -1.
    int32_t index = -2;
    EXPECT_EQ(MailboxFindByUidl(mailbox, "ABC", &index), nullptr);
    EXPECT_EQ(index, -1);
    // With two entries of the same id, the first one, at index 0, is returned.
    EXPECT_EQ(MailboxFindByUidl(mailbox, "abc", &index), MailboxEntryAt(mailbox, 0));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(MailboxCountUidl(mailbox, "abc"), 2u);

    // Removing the first entry shifts the duplicate to index 0, where the lookup now finds it.
    ASSERT_EQ(MailboxRemoveAt(mailbox, 0), ST_OK);
    EXPECT_EQ(MailboxFindByUidl(mailbox, "abc", &index)->State, MSG_READ);
    EXPECT_EQ(index, 0);
    // Index 1 is past the single remaining entry.
    EXPECT_EQ(MailboxRemoveAt(mailbox, 1), ST_BAD_ARGUMENT);
    EXPECT_EQ(MailboxEntryAt(mailbox, 1), nullptr);
    MailboxDestroy(&mailbox);
}

TEST(Mailbox, NullMailboxIsHarmless)
{
    // Every call accepts a null mailbox: reads give null or 0, and changes do nothing.
    EXPECT_EQ(MailboxRemoveAt(nullptr, 0), ST_BAD_ARGUMENT);
    EXPECT_EQ(MailboxEntryAt(nullptr, 0), nullptr);
    // A null index pointer is allowed; only the entry is returned.
    EXPECT_EQ(MailboxFindByUidl(nullptr, "a", nullptr), nullptr);
    EXPECT_EQ(MailboxCounters(nullptr), nullptr);
    EXPECT_EQ(MailboxCount(nullptr), 0u);
    MailboxPrepare(nullptr, false, false);
    MailboxRecount(nullptr, ST_OK);
    MailboxMarkAllRead(nullptr);
    Mailbox* none = nullptr;
    MailboxDestroy(&none);
}

TEST(Mailbox, HeldMarkSurvivesOneSuccessfulRecount)
{
    Mailbox* mailbox = nullptr;
    MessageEntry a = Entry("x", MSG_DELETE);
    MessageEntry b = Entry("y", MSG_DELETE);
    MailboxAdd(&mailbox, &a);
    MailboxAdd(&mailbox, &b);
    // The hold is set on the first of two marked entries.
    MailboxHoldMark(mailbox, MailboxEntryAt(mailbox, 0));
    // The held entry survives this successful recount and counts as old; the entry without a hold
    // is dropped.
    MailboxRecount(mailbox, ST_OK);
    ASSERT_EQ(MailboxCount(mailbox), 1u);
    EXPECT_STREQ(MailboxEntryAt(mailbox, 0)->Uidl, "x");
    EXPECT_EQ(MailboxCounters(mailbox)->OldCount, 1u);
    MailboxRecount(mailbox, ST_OK);
    EXPECT_EQ(MailboxCount(mailbox), 0u) << "the hold lasts one check";
    MailboxDestroy(&mailbox);
}

TEST(Mailbox, LookupStaysCorrectOverManyAppendsAndRemovals)
{
    Mailbox* mailbox = nullptr;
    for (int i = 0; i < 2000; ++i) {
        char uidl[16];
        snprintf(uidl, sizeof uidl, "id%d", i);
        MessageEntry entry = Entry(uidl, MSG_READ);
        ASSERT_EQ(MailboxAdd(&mailbox, &entry), ST_OK);
    }
    int32_t index = -1;
    ASSERT_NE(MailboxFindByUidl(mailbox, "id1999", &index), nullptr);
    EXPECT_EQ(index, 1999);
    // Removing index 10 shifts every later entry down by one, so id1999 moves from 1999 to 1998.
    MailboxRemoveAt(mailbox, 10);
    EXPECT_NE(MailboxFindByUidl(mailbox, "id1999", &index), nullptr);
    EXPECT_EQ(index, 1998);
    EXPECT_EQ(MailboxFindByUidl(mailbox, "id10", &index), nullptr);
    MessageEntry again = Entry("id10", MSG_NEW);
    // Re-added, id10 goes to the end: 2000 − 1 + 1 entries put it at index 1999.
    MailboxAdd(&mailbox, &again);
    EXPECT_NE(MailboxFindByUidl(mailbox, "id10", &index), nullptr);
    EXPECT_EQ(index, 1999);
    MailboxDestroy(&mailbox);
}

// Removals keep the id index instead of throwing it away: lookups stay exact
// (the first entry with the id, at its current position) through removals of
// first and later duplicates, from the front, the middle and the end, mixed
// with appends. Checked against a plain list after every step.
TEST(Mailbox, LookupFollowsRemovalsOfFirstEntriesAndDuplicates)
{
    Mailbox* mailbox = nullptr;
    std::vector<std::string> model;
    auto add = [&](const std::string& id) {
        MessageEntry entry = Entry(id.c_str(), MSG_READ);
        ASSERT_EQ(MailboxAdd(&mailbox, &entry), ST_OK);
        model.push_back(id);
    };
    // For ids d0 to d11, the first position and the number of copies are worked out from the model
    // and compared with the mailbox's lookup, with and without an index pointer.
    auto verify = [&](const char* step) {
        ASSERT_EQ(MailboxCount(mailbox), model.size()) << step;
        for (int k = 0; k < 12; ++k) {
            std::string id = "d" + std::to_string(k);
            int32_t expected = -1;
            uint32_t copies = 0;
            for (size_t i = 0; i < model.size(); ++i) {
                if (model[i] == id) {
                    // Keeps the first index found.
                    expected = expected < 0 ? int32_t(i) : expected;
                    ++copies;
                }
            }
            int32_t index = -2;
            MessageEntry* found = MailboxFindByUidl(mailbox, id.c_str(), &index);
            EXPECT_EQ(index, expected) << step << " " << id;
            EXPECT_EQ(found, expected < 0 ? nullptr : MailboxEntryAt(mailbox, uint32_t(expected))) << step << " " << id;
            EXPECT_EQ(MailboxFindByUidl(mailbox, id.c_str(), nullptr), found) << step << " " << id;
            EXPECT_EQ(MailboxCountUidl(mailbox, id.c_str()), copies) << step << " " << id;
        }
    };
    // Twelve ids, most of them more than once, in a scattered order.
    for (int i = 0; i < 60; ++i)
        add("d" + std::to_string((i * 7) % 12 < 9 ? (i * 5) % 12 : i % 12));
    // How the ids above are chosen: i = 1 gives 7 % 12 = 7 < 9, so d5 from (1 × 5) % 12; i = 3
    // gives 21 % 12 = 9, so d3 from i % 12.
    verify("filled");
    uint32_t seed = 12345;
    for (int step = 0; step < 80; ++step) {
        // A fixed seed makes the removal positions the same on every run.
        seed = seed * 1103515245u + 12345u;
        // There is always an entry to remove: 60 at the start, with 20 appends (steps 0, 4, …,
        // 76), leave 60 − 79 + 20 = 1 before step 79, so the modulo never divides by zero; the
        // mailbox ends empty.
        uint32_t at = (seed >> 8) % MailboxCount(mailbox);
        // Every third step removes the front, other multiples of 7 remove the end, and the rest
        // remove a random position, which covers first entries and later duplicates.
        if (step % 3 == 0)
            at = 0;
        else if (step % 7 == 0)
            at = MailboxCount(mailbox) - 1;
        ASSERT_EQ(MailboxRemoveAt(mailbox, at), ST_OK);
        model.erase(model.begin() + at);
        // Every fourth step appends one of the twelve ids, which may duplicate one already
        // present.
        if (step % 4 == 0)
            add("d" + std::to_string(seed % 12));
        verify(("step " + std::to_string(step)).c_str());
    }
    MailboxDestroy(&mailbox);
}

} // namespace
