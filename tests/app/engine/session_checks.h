// session_checks.h: what the tests of the POP3 session against the real test
// servers share: a check run as the check thread runs it, the session's
// status text, and an account's entries in an order the server's numbering
// does not change.
#pragma once
#include "app/engine/mail_records.h"
#include "app/engine/pop3_session.h"

#include <string>

// SessionRunBegin, MailboxPrepare, Pop3Session, MailboxRecount and
// SessionRunEnd on the account's own mailbox; userAsked as the check queue
// would say.
StatusCode CheckAsTheCheckThread(Account* account, bool userAsked = false, SessionProgressFn progress = nullptr);

// The session's status text ("No errors" after a success).
std::string SessionStatus();

// "subject=state " of every entry, sorted by subject (the server numbers
// messages delivered together in an order of its own).
std::string EntriesBySubject(const Account* account);
