// user_unknown.h: returning a message to its sender with a "User unknown"
// report (user_unknown_text.h), sent as a raw message over the account's
// SMTP server: interactively behind the send progress dialog (the result
// window's "Return an ERROR"), or detached from the check thread when a
// filter rule asks for it.
#pragma once
#include "app/engine/mail_records.h"
#include "common/status_code.h"

#include <windows.h>

// Sends the report for the returned message's text (its header block as the
// server gave it, or a whole saved message). ST_BAD_ARGUMENT without account
// or text, or when a value of the report would hold a line break or another
// control character; ST_NOT_READY when the account has no SMTP server, its
// address has no at sign, or (detached) its password would have to be asked
// for; ST_NOT_FOUND when the message names no sender; ST_CANCELLED when the
// password prompt was cancelled; ST_NO_MEMORY. Nothing is sent in any of
// these cases. Interactive (owner may be null): ST_OK when the report was
// sent, ST_SERVER_ERROR otherwise (also after Cancel). Detached: the result
// of starting the send thread, which then owns everything.
StatusCode ReturnUserUnknown(HWND owner, Account* account, const char* messageText, bool detached);

// Fills the window seam ("Return an ERROR") and the POP3 session's seam (a
// filter's return action, sent detached) with ReturnUserUnknown.
void ConnectUserUnknownReport();
