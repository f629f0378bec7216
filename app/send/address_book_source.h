// address_book_source.h: the contacts of the user's Windows Address Book.
//
// The address book is a system library loaded at run time: the one named by
// the default value of HKEY_LOCAL_MACHINE\Software\Microsoft\WAB\DLLPath, or
// WAB32.DLL. It stays loaded while anyone uses it: every successful
// LoadAddressBook is matched by one UnloadAddressBook, and the last one
// releases the address book and the library. User-interface thread only.
#pragma once
#include "common/status_code.h"

#include <string>
#include <vector>

struct AddressBookContact {
    std::string name;                    // the display name
    std::vector<std::string> addresses;  // its e-mail addresses, as stored
};

// Loads the library and opens the address book, or counts one more user of
// the one loaded. ST_SERVER_ERROR when the library, its WABOpen or the call
// fails (nothing stays loaded then).
StatusCode LoadAddressBook();
void UnloadAddressBook();

// The mail users of the personal address book, in the book's order; other
// entries (distribution lists) and users whose entry cannot be opened are
// left out. A contact without any address is kept, with none. The walk ends
// at the first error of the contents table, keeping what it read.
// ST_NOT_READY when no address book is loaded; ST_SERVER_ERROR when the
// personal address book cannot be opened.
StatusCode ReadAddressBookContacts(std::vector<AddressBookContact>* contacts);
