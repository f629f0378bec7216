// small_dialogs.h: the small modal dialogs several windows share: how many
// lines of a message to fetch, the password prompt of a check, and the
// progress dialog of a send.
#pragma once
#include "app/engine/mail_records.h"
#include "common/status_code.h"

#include <cstdint>

// Asks how many lines of a message to fetch. On "OK" stores the number (an
// empty field gives 0: headers only) and the "Download whole message" box and
// returns 1; returns 0 on "Cancel" or when either pointer is missing.
int AskLinesToRead(void* owner, uint32_t* lines, bool* whole);

// The password prompt of a check, shown without owner, system-modal, on the
// calling thread (the check thread), which runs the dialog's message loop.
// ST_OK with *password a new heap text (free() it); ST_NOT_READY when nothing
// was entered or password is null; ST_CANCELLED on "Cancel"; ST_NO_MEMORY.
StatusCode AskPassword(const char* accountName, const char* login, char** password);

// AskPassword in the shape of SessionSeams::askPassword: the account's name
// comes from the account name lookup below, the login from the account.
StatusCode AskPasswordForAccount(Account* account, char** password);

// How AskPasswordForAccount finds an account's name. The default (and null)
// is AccountName, the account list's own lookup.
using AccountNameLookup = const char* (*)(const Account* account);
void SetAccountNameLookup(AccountNameLookup lookup);

// Called with the send progress dialog as it opens, its texts set, before it
// is shown: true ends it at once (the send it would wait for has already
// ended).
using SendProgressOpened = bool (*)(void* dialog, void* context);

// The progress dialog of a send, modal over owner: the check progress dialog
// retitled "Send Mail Progress...", its first line text (or "Please wait..."),
// only "&Cancel" enabled. Returns the id that ended it: 2 for "&Cancel", 1
// when CloseSendProgress closed it (or opened said so); -1 when the dialog
// could not be shown.
int ShowSendProgress(void* owner, const char* text, SendProgressOpened opened = nullptr,
                     void* context = nullptr);

// From any thread: closes the send progress dialog itself (as the dialog that
// opened reported it) by posting it the closing command, and sets its second
// line. A dialog that has ended meanwhile is not touched.
void CloseSendProgressDialog(void* dialog);
void SetSendProgressDialogText(void* dialog, const char* text);

// From any thread: runs fn(dialog, argument) on the send progress dialog's
// own thread while the dialog is open (a question that must be asked there,
// over the dialog) and returns what it returns once it has; 0 without fn
// or when the dialog has ended. The calling thread waits meanwhile.
using SendProgressCall = intptr_t (*)(void* dialog, void* argument);
intptr_t RunOnSendProgressDialog(void* dialog, SendProgressCall fn, void* argument);

// Called by the sending thread: closes the progress dialog shown over owner
// (owner's last active pop-up, when that is another window) by posting it
// the closing command.
void CloseSendProgress(void* owner);

// Called by the sending thread: sets the second line of the progress dialog
// shown over owner.
void SetSendProgressText(const char* text, void* owner);
