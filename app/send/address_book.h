// address_book.h: the address book picker ("Address Book"), opened by the
// compose window's "&To", "&CC" and "&BCC" buttons.
//
// On the left the contacts of the Windows Address Book as a tree (each
// contact with its addresses below it, both in alphabetical order); on the
// right three lists, "List To", "List CC" and "List BCC", which start with
// the addresses typed in the owner's three fields (in reverse order: each is
// put at the top). "T&o ->", "&Cc ->" and "&Bcc ->" add the chosen contact
// or address to the end of a list, the Delete key removes a list's selected
// row, "OK" writes the lists back into the fields and "Cancel" leaves them
// as they were.
#pragma once
#include "common/status_code.h"

#include <windows.h>

// Shows the picker modally over owner for the owner's To, CC and BCC fields
// (control ids). ST_OK after "OK", ST_CANCELLED after "Cancel";
// ST_BAD_ARGUMENT without owner. Without a usable address book nothing is
// shown and the failure to load it is returned (ST_SERVER_ERROR).
StatusCode OpenAddressBook(HWND owner, int toId, int ccId, int bccId);
