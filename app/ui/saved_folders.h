// saved_folders.h: the folders of saved messages under a download root, as
// the saved messages browser lists them.
//
// One process-wide list, made when "Saved Directories" opens (or its root
// changes) and discarded when it closes: the root's folders in the order the
// directory listing gives them, each with the number of whole saved messages
// in it and, once opened, a Mailbox of its saved messages read from their
// file names and sizes (saved_names.h). User-interface thread only.
#pragma once
#include "app/engine/mail_records.h"
#include "common/status_code.h"

#include <cstddef>
#include <cstdint>

// Builds the list for root (a trailing backslash is added when missing).
// ST_NOT_READY when root is empty, when a list exists already, or when the
// root cannot be listed; ST_SERVER_ERROR when the root does not exist;
// ST_NO_MEMORY (the list is then discarded).
StatusCode ScanSavedRoot(const char* root);
// Discards the list and every folder's entries.
void FreeSavedRoot();

// The root the list was made for, ending in a backslash ("" without a list).
const char* SavedRootPath();
uint32_t SavedFolderCount();
// Null past the end.
const char* SavedFolderName(uint32_t folder);
// The folder's index by name, compared without regard to letter case;
// ST_BAD_ARGUMENT when there is none.
StatusCode SavedFolderIndex(const char* name, uint32_t* folder);
// Whole saved messages when scanned; every listed file once loaded, less
// those deleted.
uint32_t SavedFolderMessageCount(uint32_t folder);

// (Re)reads the folder's whole and partial copies; returns its Mailbox, or
// null when the folder holds none (or there is no such folder).
Mailbox* LoadSavedFolder(uint32_t folder);

// Reads an entry's file whole into a new buffer with a terminating zero
// (free() it). ST_FILE_ERROR when it cannot be read, ST_NO_MEMORY,
// ST_BAD_ARGUMENT.
StatusCode ReadSavedMessage(uint32_t folder, const MessageEntry* entry, char** text, size_t* length);

// Deletes an entry's file; then the entry leaves the folder's Mailbox (it is
// freed) and the count drops. ST_SERVER_ERROR when the file could not be
// deleted (nothing changes), ST_BAD_ARGUMENT.
StatusCode DeleteSavedMessage(uint32_t folder, const MessageEntry* entry);

// Deletes every saved message file of the folder (failures are passed over),
// removes the folder itself when that leaves it empty, and drops it from the
// list. ST_BAD_ARGUMENT when there is no such folder.
StatusCode DeleteSavedFolder(uint32_t folder);
