// notice_rules.cpp: the tray summary over all accounts and the decisions of a
// check run about sounds, the notification window, the result window, the
// mail client and the flashing icon.
#include "app/check/notice_rules.h"

// Null accounts are skipped, and an account without counters adds no mail but can still count as
// failed. Only accounts in SCHED_CHECKED feed newChecked and unreadChecked; the new and unread
// entries of every other account go to other, while old entries are summed from all.
TraySummary SummarizeAccounts(Account* const* accounts, uint32_t count)
{
    TraySummary sum{};
    for (uint32_t i = 0; i < count; ++i) {
        const Account* account = accounts[i];
        if (!account)
            continue;
        const MailboxCounterSet* counters = MailboxCounters(account->Mailbox);
        if (counters) {
            if (account->SchedState == SCHED_CHECKED) {
                sum.newChecked += counters->NewCount;
                sum.unreadChecked += counters->UnreadCount;
            } else {
                sum.other += counters->NewCount + counters->UnreadCount;
            }
            sum.old += counters->OldCount;
        }
        if (account->CheckResult == RESULT_ERROR && account->CheckIt)
            ++sum.failed;
    }
    // The icon follows a fixed priority: any new or unread entry wins over failures, and failures
    // win over old mail. With 0 new or unread, 2 failed and 5 old, the icon is TRAY_ICON_FAILED.
    if (sum.newChecked + sum.unreadChecked + sum.other != 0)
        sum.icon = TRAY_ICON_NEW;
    else if (sum.failed != 0)
        sum.icon = TRAY_ICON_FAILED;
    else if (sum.old != 0)
        sum.icon = TRAY_ICON_OLD;
    else
        sum.icon = TRAY_ICON_IDLE;
    return sum;
}

AccountNotice DecideAccountNotice(const Account* account, intptr_t newMailVisual,
                                  bool notifyOnlyOnce, bool remindLater)
{
    AccountNotice notice{};
    if (!account)
        return notice;
    const MailboxCounterSet* counters = MailboxCounters(account->Mailbox);
    if (!counters || counters->NewCount + counters->UnreadCount == 0)
        return notice;
    // New entries always call for a sound; unread entries alone do so only when notifyOnlyOnce is
    // off or remindLater is set. A non-empty NewMailSnd picks the account's own sound.
    if (counters->NewCount != 0 || !notifyOnlyOnce || remindLater) {
        if (account->NewMailSnd && account->NewMailSnd[0])
            notice.playOwnSound = true;
        else
            notice.playDefaultSound = true;
    }
    // Unlike the sound, starting the client does not depend on the once-only setting.
    notice.startClient = newMailVisual == VISUAL_MAIL_CLIENT;
    return notice;
}

RunNotice DecideRunNotice(const TraySummary& totals, const RunFacts& facts)
{
    RunNotice notice{};
    // This is set before the early return, so only newChecked decides it.
    notice.saveProfile = totals.newChecked != 0;
    if (totals.newChecked == 0 && totals.unreadChecked == 0)
        return notice;
    if (facts.newMailVisual == VISUAL_RESULT_WINDOW ||
        (facts.newMailVisual == VISUAL_MAIL_CLIENT && facts.clientFailed)) {
        notice.showResult = true;
        return notice;
    }
    if (totals.newChecked != 0 || !facts.notifyOnlyOnce || facts.remindLater) {
        notice.clearRemindLater = true;
        if (facts.newMailVisual == VISUAL_NOTIFICATION && !facts.resultWindowOpen) {
            notice.notify = true;
            notice.notifyCount = totals.newChecked + totals.unreadChecked + totals.other;
        }
    }
    notice.flash = facts.newMailVisual == VISUAL_FLASH;
    return notice;
}
