// server_dialogs.h: the incoming and outgoing mail server dialogs that the
// Accounts page opens with its two "Advanced" buttons.
//
// Both edit the account's working copy (the page's, not the stored account):
// security, port, timeout and authorization; the outgoing one also whether
// the SMTP server takes the incoming login or a login of its own, and that
// login.
#pragma once
#include "app/engine/mail_records.h"

#include <windows.h>

// Modal over owner; serverText is what the page's server field shows. True
// when the dialog ended with "OK" (the working copy changed), false on
// "Cancel" (nothing changed).
bool EditIncomingServer(HWND owner, Account* work, const char* serverText);
bool EditOutgoingServer(HWND owner, Account* work, const char* serverText);

// Shows, over owner, that the field (its name: string labelId) holds a line
// break or another control character. Shared by the settings pages.
void ShowControlCharacterMessage(HWND owner, unsigned labelId);
