// new_mail_actions.h: what the program does about new mail besides showing
// it: starting the user's mail client and playing the new-mail sound. The
// check thread calls both too.
#pragma once
#include "app/engine/mail_records.h"

#include <windows.h>

// Starts the account's mail client (MailClnt, else the default MailReader);
// without an account, the first account with new or unread mail. 1 when a
// process was started. A client that is not there or not a program is
// reported ("Mail client not found", "Bad EXE-file format") owned by owner;
// no client set: 0 and nothing shown.
int StartMailClient(Account* account, HWND owner);

// Plays the account's sound (NewMailSnd, else NewMailSound), synchronously
// when SndSync is set; without a file, or when it cannot be played, beeps.
void PlayNewMailSound(Account* account);
