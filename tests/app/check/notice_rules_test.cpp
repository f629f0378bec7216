// notice_rules_test.cpp: the tray summary and how a run announces new mail.
#include "app/check/notice_rules.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// An account whose mailbox holds entries in the given states.
struct TestAccount {
    // Value-initialized, so every field the constructor does not set starts at zero or null; the
    // destructor frees only the mailbox.
    Account account{};
    TestAccount(uint32_t state, uint32_t nNew, uint32_t nUnread, uint32_t nOld = 0)
    {
        account.SchedState = state;
        account.CheckIt = 1;
        // One counter across all three groups keeps the ids distinct: 2 new and 1 unread give id0,
        // id1 and id2, in that list order.
        uint32_t n = 0;
        auto add = [&](uint32_t count, uint32_t entryState) {
            for (uint32_t i = 0; i < count; ++i) {
                MessageEntry e{};
                snprintf(e.Uidl, sizeof e.Uidl, "id%u", n++);
                e.State = entryState;
                MailboxAdd(&account.Mailbox, &e);
            }
        };
        add(nNew, MSG_NEW);
        add(nUnread, MSG_UNREAD);
        add(nOld, MSG_READ);
        // The counters are refreshed once, after every entry is in, so the summaries read totals
        // that match the mailbox.
        MailboxRecount(account.Mailbox, ST_OK);
    }
    ~TestAccount() { MailboxDestroy(&account.Mailbox); }
};

TEST(TraySummary, SevenMessagesOverCheckedAndUncheckedAccounts)
{
    // Worked numbers: checked accounts a and b give 2 + 1 = 3 new and 3 old, and waiting account
    // c's 4 unread count as other, so the notice below announces 3 + 0 + 4 = 7, leaving out the
    // old messages.
    TestAccount a(SCHED_CHECKED, 2, 0), b(SCHED_CHECKED, 1, 0, 3), c(SCHED_WAITING, 0, 4);
    Account* list[] = {&a.account, &b.account, &c.account};
    const TraySummary sum = SummarizeAccounts(list, 3);
    EXPECT_EQ(sum.newChecked, 3u);
    EXPECT_EQ(sum.unreadChecked, 0u);
    EXPECT_EQ(sum.other, 4u);
    EXPECT_EQ(sum.old, 3u);
    EXPECT_EQ(sum.icon, static_cast<uint32_t>(TRAY_ICON_NEW));

    // The fields in order: the visual choice, notify only once, remind later, whether the mail
    // client failed to start, and whether the result window is open.
    RunFacts facts{VISUAL_NOTIFICATION, false, false, false, false};
    const RunNotice notice = DecideRunNotice(sum, facts);
    EXPECT_TRUE(notice.notify);
    EXPECT_EQ(notice.notifyCount, 7u);
    EXPECT_TRUE(notice.saveProfile);
    EXPECT_FALSE(notice.showResult);
}

TEST(TraySummary, IconWithoutNewMail)
{
    // The failed account holds no messages; the other holds two read ones, so neither brings new
    // mail.
    TestAccount failed(SCHED_CHECKED, 0, 0), old(SCHED_CHECKED, 0, 0, 2);
    failed.account.CheckResult = RESULT_ERROR;
    Account* both[] = {&failed.account, &old.account};
    EXPECT_EQ(SummarizeAccounts(both, 2).icon, static_cast<uint32_t>(TRAY_ICON_FAILED));
    failed.account.CheckIt = 0;  // an excluded account's failure does not count
    EXPECT_EQ(SummarizeAccounts(both, 2).icon, static_cast<uint32_t>(TRAY_ICON_OLD));
    // With only the excluded failed account, which has no mail either, the icon falls back to
    // idle.
    Account* none[] = {&failed.account};
    EXPECT_EQ(SummarizeAccounts(none, 1).icon, static_cast<uint32_t>(TRAY_ICON_IDLE));
}

TEST(RunNotice, NotifyOnlyOnceAndRemindLater)
{
    // A second check finds only the same unread messages.
    TestAccount same(SCHED_CHECKED, 0, 2);
    Account* list[] = {&same.account};
    const TraySummary sum = SummarizeAccounts(list, 1);
    // Each case gives notify-only-once, remind-later, then the expected notify and default sound;
    // only-once without a reminder stays silent about unchanged unread mail.
    struct Case { bool onlyOnce, remindLater, notify, sound; } cases[] = {
        {true, false, false, false},
        {true, true, true, true},
        {false, false, true, true},
    };
    for (const Case& c : cases) {
        RunFacts facts{VISUAL_NOTIFICATION, c.onlyOnce, c.remindLater, false, false};
        const RunNotice run = DecideRunNotice(sum, facts);
        EXPECT_EQ(run.notify, c.notify) << c.onlyOnce << c.remindLater;
        // In every case here the reminder is cleared exactly when the run notifies.
        EXPECT_EQ(run.clearRemindLater, c.notify);
        EXPECT_FALSE(run.saveProfile);
        const AccountNotice acc = DecideAccountNotice(&same.account, VISUAL_NOTIFICATION,
                                                      c.onlyOnce, c.remindLater);
        EXPECT_EQ(acc.playDefaultSound, c.sound);
        EXPECT_FALSE(acc.playOwnSound);
    }
    // New mail always notifies; the result window being open suppresses the window only.
    TestAccount fresh(SCHED_CHECKED, 1, 2);
    Account* freshList[] = {&fresh.account};
    // The result window is open: the reminder is still cleared for the new message, but no
    // notification is raised.
    RunFacts facts{VISUAL_NOTIFICATION, true, false, false, true};
    const RunNotice run = DecideRunNotice(SummarizeAccounts(freshList, 1), facts);
    EXPECT_TRUE(run.clearRemindLater);
    EXPECT_FALSE(run.notify);
}

TEST(RunNotice, VisualChoices)
{
    TestAccount a(SCHED_CHECKED, 1, 0);
    // The field takes a non-const pointer; it is set back to null below, so the account does not
    // keep pointing at the literal.
    a.account.NewMailSnd = const_cast<char*>("ding.wav");
    Account* list[] = {&a.account};
    const TraySummary sum = SummarizeAccounts(list, 1);

    const AccountNotice acc = DecideAccountNotice(&a.account, VISUAL_MAIL_CLIENT, false, false);
    EXPECT_TRUE(acc.playOwnSound);
    EXPECT_FALSE(acc.playDefaultSound);
    EXPECT_TRUE(acc.startClient);
    a.account.NewMailSnd = nullptr;

    // A mail client that did not start opens the result window instead.
    EXPECT_TRUE(DecideRunNotice(sum, {VISUAL_MAIL_CLIENT, false, false, true, false}).showResult);
    // The client started, so neither the result window nor a notification follows.
    const RunNotice started = DecideRunNotice(sum, {VISUAL_MAIL_CLIENT, false, false, false, false});
    EXPECT_FALSE(started.showResult);
    EXPECT_FALSE(started.notify);
    EXPECT_TRUE(DecideRunNotice(sum, {VISUAL_RESULT_WINDOW, false, false, false, false}).showResult);
    EXPECT_TRUE(DecideRunNotice(sum, {VISUAL_FLASH, false, false, false, false}).flash);
    // Nothing new or unread in the checked accounts: nothing is announced.
    TestAccount quiet(SCHED_CHECKED, 0, 0, 5);
    Account* quietList[] = {&quiet.account};
    const RunNotice none = DecideRunNotice(SummarizeAccounts(quietList, 1),
                                           {VISUAL_RESULT_WINDOW, false, false, false, false});
    EXPECT_FALSE(none.showResult || none.notify || none.flash || none.saveProfile);
}

}  // namespace
