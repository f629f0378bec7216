// message_lists.h: each account's mailbox kept in the store across restarts.
//
// The entries of an account live under the store key's <account>\MsgBox, one
// text value per entry named by its Uidl (line layout: message_list_format.h).
// They are written when the store is closed and read back while the accounts
// are loaded.
#pragma once
#include "app/engine/mail_records.h"
#include "common/settings_store.h"
#include "common/status_code.h"

// Writes the lists of all accounts (replacing what was stored) and then
// destroys the account list. No store remembered by LoadAccounts: returns 1
// and does nothing. ST_NO_MEMORY leaves the account list as it is.
StatusCode SaveMessageLists();

// Reads the stored list of account (named name) into its mailbox. When at
// least one value was stored, the account's CheckResult becomes
// RESULT_RESTORED and its mailbox is recounted as after a failed check.
void LoadMessageList(StoreHandle store, Account* account, const char* name);
