// session_checks.cpp: the checks and readings the session tests share.
#include "session_checks.h"

#include <algorithm>
#include <vector>

// Brackets one POP3 check with SessionRunBegin and SessionRunEnd: the account's mailbox is
// prepared before the session and recounted with the session's result afterwards, and that result
// is returned unchanged.
StatusCode CheckAsTheCheckThread(Account* account, bool userAsked, SessionProgressFn progress)
{
    SessionRunBegin();
    MailboxPrepare(account->Mailbox, account->DontCleanOldMsgs != 0, false);
    // Value-initialized, so every request field not set below is zero.
    CheckRequest request = {};
    request.Account = account;
    request.UserAsked = userAsked ? 1 : 0;
    StatusCode result = Pop3Session(&request, progress);
    MailboxRecount(account->Mailbox, result);
    SessionRunEnd();
    return result;
}

std::string SessionStatus()
{
    char text[96];
    SessionStatusText(text, sizeof text);
    return text;
}

std::string EntriesBySubject(const Account* account)
{
    std::vector<std::string> entries;
    for (uint32_t i = 0; i < MailboxCount(account->Mailbox); ++i) {
        const MessageEntry* e = MailboxEntryAt(account->Mailbox, i);
        entries.push_back(std::string(e->Subject) + "=" + std::to_string(e->State));
    }
    // Sorting the "subject=state" strings makes the list independent of the server's numbering:
    // entries "b=1" then "a=2" give "a=2 b=1 ".
    std::sort(entries.begin(), entries.end());
    std::string list;
    for (const std::string& entry : entries)
        list += entry + " ";
    return list;
}
