// mailbox_handover.h: how a check session and the windows share a mailbox.
//
// The user-interface thread owns every account's mailbox and its entries: the
// windows list, sort and mark them at any time, also while a check runs. A
// session never touches them. When an account's session is about to begin,
// the user-interface thread prepares the mailbox for the check and hands the
// session a copy of it; the session reconciles the copy with the server. When
// the session has ended, the user-interface thread carries the outcome over
// into the mailbox (while the check thread waits), so that no entry a window
// refers to is freed or moved under it:
//
//   - an entry the user left alone takes the state the session gave it;
//   - an entry the user changed meanwhile keeps the user's state: a mark for
//     deletion set after the copy was taken survives to the next check;
//   - an entry whose message the session deleted on the server, or that the
//     check found gone, leaves the mailbox, whatever the user did (an unmark
//     that came after the DELE cannot be honoured);
//   - messages the session found for the first time are appended in order.
//
// No Windows API: this is plain logic over the mailbox operations.
#pragma once
#include "app/engine/mail_records.h"
#include "common/status_code.h"

struct MailboxWork;

// User-interface thread, before the session: MailboxPrepare on the live
// mailbox (keep-removed and window-open flags as there), then a copy of it.
// ST_NO_MEMORY leaves *work null and the mailbox prepared.
StatusCode MailboxWorkBegin(Mailbox* live, bool keepRemoved, bool windowOpen, MailboxWork** work);

// The copy the session reconciles (pass it as the check request's mailbox);
// null while empty, and the session may create it by adding an entry.
Mailbox** MailboxWorkCopy(MailboxWork* work);

// User-interface thread, after the session: recounts the copy with the
// session's status and carries the outcome over into *live as above, then
// brings the live counters up to date. ST_NO_MEMORY when a new entry could
// not be appended (the entries before it are there; the rest come back as new
// at the next check).
StatusCode MailboxWorkApply(MailboxWork* work, Mailbox** live, StatusCode sessionStatus);

// Frees the copy and the notes; null is ignored. *work becomes null.
void MailboxWorkFree(MailboxWork** work);
