// account_list.h: the program's accounts, loaded from and saved to the store.
//
// The accounts live in one program-wide NamedList with unique names (compared
// without regard to letter case), kept sorted by name in the user's collation
// after every load, addition and rename. Each account is one subkey of the
// store key named after the account; its message list and filter rules are
// subkeys of that (MsgBox, Filters). The list exists while a profile is active.
#pragma once
#include "app/engine/account_fields.h"
#include "app/engine/mail_records.h"
#include "common/settings_store.h"
#include "common/status_code.h"

#include <cstdint>

// Name of the store subkey that holds the global filter rules; never an account.
extern const char kGlobalSettingsKey[];  // "_GLB_SETTINGS_"

// Builds the account list from the store's subkeys (replacing any list there
// was), with the defaults for absent values, each account's message list and
// filter context. ST_FAILED when the store cannot be queried or a subkey not
// opened; ST_NO_MEMORY. The store is remembered for SaveAccount.
StatusCode LoadAccounts(StoreHandle store);

// Writes every persistent value of the account into its subkey (passwords
// scrambled, and removed when their kind is not "Save"). Not in the list:
// ST_NOT_FOUND; the subkey cannot be opened: ST_FAILED.
StatusCode SaveAccount(const Account* account);
StatusCode SaveAccountAt(uint32_t index);

// The user trusts exactly this certificate for the account's incoming
// server (outgoing: its outgoing server): the thumbprint (64 hexadecimal
// digits, TlsCertificate::thumbprint) becomes ChkTrustedCert
// (SendTrustedCert), replacing the one trusted before, and the account is
// saved. ST_NOT_FOUND when the account is not in the list (nothing
// changes), ST_BAD_ARGUMENT for a thumbprint that is no such digest,
// ST_NO_MEMORY; a failed save is returned as SaveAccount gives it.
StatusCode TrustAccountCertificate(Account* account, bool outgoing, const char* thumbprint);

// Adds an account with a zeroed record, an empty mailbox and its filter
// context; nothing is written until SaveAccount. No list: ST_NOT_READY; empty
// name: ST_EMPTY_NAME; a name CheckAccountName refuses: ST_BAD_ARGUMENT; name
// present: ST_EXISTS; ST_NO_MEMORY.
StatusCode AddAccount(const char* name, Account** account);

// Closes the account's filter context, deletes its subkey tree from the store
// and removes it from the list (the record is freed). Not in the list:
// ST_BAD_ARGUMENT.
StatusCode DeleteAccount(Account* account);

// Renames the account: the identical name returns 1 and changes nothing; an
// empty name or one CheckAccountName refuses: ST_BAD_ARGUMENT; a name present (any letter case, the account's
// own included): ST_EXISTS. The filter rules follow the account to the new
// name, the old subkey is deleted and the account saved under the new name.
// When the rules could not all be copied, the old subkey is kept whole.
StatusCode RenameAccount(Account* account, const char* newName);

// The defaults of a new account form: ports 25 and 110, timeouts 30,
// interval 1, included in checks; every other persistent field zero or null
// (AccountFieldsSetDefaults).
void AccountDefaults(Account* account);

// Lookups. Names compare without regard to letter case.
uint32_t AccountCount();
Account* AccountAt(uint32_t index);                 // null past the end or without list
Account* FindAccount(const char* name);             // null when none
const char* AccountName(const Account* account);    // null when not in the list
int32_t AccountIndex(const Account* account);       // -1 when not in the list

// True when some account has both a server and a login.
bool AnyAccountConfigured();
// Accounts not included in checks: status "Skipped...", result RESULT_NONE,
// state SCHED_IDLE, mailbox counters cleared.
void MarkSkippedAccounts();

// The list itself (null while no profile is active) and the store it was
// loaded from (null before LoadAccounts, and after the lists were saved).
NamedList* AccountList();
StoreHandle AccountStore();
// Releases every account (closing its filter context) and the list, and
// forgets the store.
void DestroyAccountList();
