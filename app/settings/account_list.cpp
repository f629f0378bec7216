// account_list.cpp: the account list and the account values in the store.
#include "app/settings/account_list.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <windows.h>

#include "app/resources/resource_ids.h"
#include "app/engine/tls_certificate.h"
#include "app/settings/account_rules.h"
#include "app/settings/message_lists.h"
#include "app/settings/settings_seams.h"
#include "common/fixed_text.h"
#include "common/resource_text.h"

// A subkey of the store that holds global settings rather than an account; LoadAccounts skips it.
const char kGlobalSettingsKey[] = "_GLB_SETTINGS_";

namespace {

// The list owns the account records and is created by LoadAccounts with ReleaseAccount as its
// release function; until then it is null, and the functions below answer empty, -1 or
// ST_NOT_READY.
NamedList* g_accounts = nullptr;
// The handle given to LoadAccounts; nothing here closes it, and DestroyAccountList only forgets
// it.
StoreHandle g_store = nullptr;

// Releases an account of the list: its filter context first, then the record.
void ReleaseAccount(void* record)
{
    Account* account = static_cast<Account*>(record);
    if (account != nullptr && account->FilterContext != nullptr) {
        // close is handed the field's address, so it runs while the record still exists.
        FilterContexts().close(&account->FilterContext);
        account->FilterContext = nullptr;
    }
    AccountRelease(account);
}

// A name that cannot be a key and a folder of its own (account_rules.h);
// an empty name is left to the list, which answers ST_EMPTY_NAME.
bool UnusableName(const char* name)
{
    const AccountNameProblem problem = CheckAccountName(name);
    return problem != NAME_OK && problem != NAME_EMPTY;
}

// A record whose persistent fields are all zero or null.
Account* CreateZeroedAccount()
{
    Account* account = AccountCreate();
    if (account != nullptr)
        AccountFieldsClear(account);
    return account;
}

// Sorts by name in the user's collation, letter case ignored, by exchanging
// each position with every later name that collates before it.
void SortAccounts()
{
    if (g_accounts == nullptr)
        return;
    // With "b", "C", "a": i=0 swaps in "a" (a, C, b); i=1 swaps in "b" (a, b, C). Indices change,
    // so an index held before a sort must be looked up again.
    for (uint32_t i = 0; i < g_accounts->count; ++i) {
        for (uint32_t j = i + 1; j < g_accounts->count; ++j) {
            const char* a = NamedListNameAt(g_accounts, i);
            const char* b = NamedListNameAt(g_accounts, j);
            if (CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, b, -1, a, -1) ==
                CSTR_LESS_THAN)
                NamedListSwap(g_accounts, i, j);
        }
    }
}

// "Software\Brindor\Pigeonwatch\<name>" is where the plug-in keeps an
// account's rules; the seam is given the name alone.
void InitFilterContext(Account* account, const char* name)
{
    void* context = nullptr;
    // On failure the account works without a context, and RenameAccount then copies the Filters
    // key itself.
    if (FilterContexts().initialize(name, &context) != ST_OK)
        context = nullptr;
    account->FilterContext = context;
}

// Gives the account an empty mailbox of its own.
StatusCode CreateMailbox(Account* account)
{
    if (account->Mailbox != nullptr)
        return ST_OK;
    // Adding a blank entry and removing it at once leaves the account with an allocated mailbox
    // that holds no message.
    MessageEntry blank{};
    StatusCode result = MailboxAdd(&account->Mailbox, &blank);
    if (result == ST_OK)
        MailboxRemoveAt(account->Mailbox, 0);
    return result;
}

// Reads the values the account's subkey holds, in the table's order (a
// password's kind before the password), then applies the zero rules. A value
// that is missing or cannot be read leaves its field zero or null.
void ReadAccountValues(StoreHandle key, Account* a)
{
    for (uint32_t i = 0; i < AccountFieldCount(); ++i) {
        const AccountField* field = AccountFieldAt(i);
        void* target = AccountFieldLoadTarget(a, field);
        if (target == nullptr)
            continue;
        // Only binary values are given a capacity, the field's size; other kinds pass null.
        uint32_t capacity = field->size;
        ReadValue(key, nullptr, field->name, target,
                  field->kind == VK_BINARY ? &capacity : nullptr, field->kind);
    }
    AccountFieldsFixZeros(a);
}

// Writes the account's values into the subkey name of the store.
StatusCode WriteAccount(const Account* a, const char* name)
{
    if (g_store == nullptr)
        return ST_NOT_READY;
    StoreHandle key = nullptr;
    if (OpenSubkey(g_store, name, &key) != ST_OK)
        return ST_FAILED;
    // Fields are written in their save order, not the table order; ST_OK only reports that the
    // subkey opened, and the results of the single writes are not looked at.
    for (uint32_t rank = 0; rank < AccountFieldCount(); ++rank) {
        const AccountField* field = AccountFieldInSaveOrder(rank);
        uint32_t length = 0;
        const void* data = AccountFieldSaveData(a, field, &length);
        WriteValue(key, nullptr, field->name, data, length, field->kind);
    }
    CloseSubkey(key);
    return ST_OK;
}

// Copies every value and subkey of from (below the store key) into to.
// Returns whether everything was copied; a missing from has nothing to copy.
bool CopyKeyTree(HKEY store, const char* from, const char* to)
{
    HKEY source = nullptr;
    // A missing source counts as a complete copy of nothing; the source is only read.
    LONG error = RegOpenKeyExA(store, from, 0, KEY_READ, &source);
    if (error == ERROR_FILE_NOT_FOUND)
        return true;
    if (error != ERROR_SUCCESS)
        return false;
    HKEY target = nullptr;
    if (RegCreateKeyExA(store, to, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        &target, nullptr) != ERROR_SUCCESS) {
        RegCloseKey(source);
        return false;
    }
    bool complete = false;
    DWORD longestName = 0;
    DWORD longestData = 0;
    char* name = nullptr;
    BYTE* data = nullptr;
    if (RegQueryInfoKeyA(source, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         &longestName, &longestData, nullptr, nullptr) == ERROR_SUCCESS) {
        // The longest value name is reported without its terminator, so the two extra bytes leave
        // room for it.
        name = static_cast<char*>(malloc(longestName + 2));
        data = static_cast<BYTE*>(malloc(longestData + 2));
    }
    if (name != nullptr && data != nullptr) {
        complete = true;
        for (DWORD i = 0;; ++i) {
            // Both sizes are reset on each pass because RegEnumValueA overwrites them with the
            // lengths it read.
            DWORD nameLength = longestName + 2;
            DWORD dataSize = longestData + 2;
            DWORD type = 0;
            error = RegEnumValueA(source, i, name, &nameLength, nullptr, &type, data, &dataSize);
            if (error != ERROR_SUCCESS) {
                complete = error == ERROR_NO_MORE_ITEMS;
                break;
            }
            // A failed write marks the copy incomplete but the other values are still copied.
            if (RegSetValueExA(target, name, 0, type, data, dataSize) != ERROR_SUCCESS)
                complete = false;
        }
    }
    free(name);
    free(data);
    // The target is closed before the subkeys, because each recursion opens its own keys by path
    // from the store.
    RegCloseKey(target);
    // Subkeys are copied only when every value was, and the loop stops at the first child that
    // fails.
    for (DWORD i = 0; complete; ++i) {
        // Registry key names hold at most 255 characters, so 257 bytes leave room for the
        // terminator.
        char child[257];
        DWORD childLength = sizeof child;
        error = RegEnumKeyExA(source, i, child, &childLength, nullptr, nullptr, nullptr, nullptr);
        if (error != ERROR_SUCCESS) {
            complete = error == ERROR_NO_MORE_ITEMS;
            break;
        }
        // The two extra bytes are the backslash and the terminator: "Acct\Filters" with child
        // "Rule1" needs 12 + 5 + 2 = 19 bytes.
        size_t fromLength = strlen(from) + childLength + 2;
        size_t toLength = strlen(to) + childLength + 2;
        char* childFrom = static_cast<char*>(malloc(fromLength));
        char* childTo = static_cast<char*>(malloc(toLength));
        if (childFrom != nullptr && childTo != nullptr) {
            snprintf(childFrom, fromLength, "%s\\%s", from, child);
            snprintf(childTo, toLength, "%s\\%s", to, child);
            complete = CopyKeyTree(store, childFrom, childTo);
        } else {
            complete = false;
        }
        free(childFrom);
        free(childTo);
    }
    RegCloseKey(source);
    return complete;
}

}  // namespace

NamedList* AccountList()
{
    return g_accounts;
}

StoreHandle AccountStore()
{
    return g_store;
}

void DestroyAccountList()
{
    NamedListDestroy(&g_accounts);
    g_store = nullptr;
}

StatusCode LoadAccounts(StoreHandle store)
{
    // A reload discards the previous list and its records first.
    NamedListDestroy(&g_accounts);
    uint32_t subkeys = 0;
    uint32_t longest = 0;
    if (QueryStoreInfo(store, &subkeys, &longest) != ST_OK)
        return ST_FAILED;
    // The store is kept only after its query succeeded.
    g_store = store;
    if (NamedListCreate(&g_accounts, subkeys != 0 ? subkeys : 5, true, ReleaseAccount) != ST_OK)
        return ST_NO_MEMORY;
    if (subkeys == 0)
        return ST_OK;

    HKEY hstore = static_cast<HKEY>(store);
    // longest counts no terminator, hence the one added; 261 serves when the store reports 0.
    DWORD nameCapacity = longest != 0 ? longest + 1 : 261;
    char* name = static_cast<char*>(malloc(nameCapacity));
    if (name == nullptr)
        return ST_NO_MEMORY;
    StatusCode result = ST_OK;
    // The count includes the global settings subkey; a failed enumeration ends the loop quietly
    // with the accounts read so far and ST_OK.
    for (uint32_t index = 0; index < subkeys && result == ST_OK; ++index) {
        DWORD nameLength = nameCapacity;
        if (RegEnumKeyExA(hstore, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        if (strcmp(name, kGlobalSettingsKey) == 0)
            continue;
        Account* account = CreateZeroedAccount();
        if (account == nullptr) {
            result = ST_NO_MEMORY;
            break;
        }
        // Any failure other than memory, such as a name the list refuses, skips this subkey and
        // the load goes on.
        StatusCode added = NamedListAdd(g_accounts, name, account);
        if (added != ST_OK) {
            AccountRelease(account);
            if (added == ST_NO_MEMORY)
                result = ST_NO_MEMORY;
            continue;
        }
        StoreHandle key = nullptr;
        // A subkey that cannot be opened stops the load; the account already in the list keeps its
        // zeroed fields.
        if (OpenSubkey(store, name, &key) != ST_OK) {
            result = ST_FAILED;
            break;
        }
        ReadAccountValues(key, account);
        // Whatever the read left, run-time state starts idle with no result, and the mailbox is
        // null before LoadMessageList loads the message list.
        account->SchedState = SCHED_IDLE;
        account->CheckResult = RESULT_NONE;
        account->Mailbox = nullptr;
        LoadMessageList(store, account, name);
        CloseSubkey(key);
        InitFilterContext(account, name);
    }
    free(name);
    // On failure the sort is skipped and the list stays in store order.
    if (result == ST_OK)
        SortAccounts();
    return result;
}

StatusCode SaveAccount(const Account* account)
{
    int32_t index = AccountIndex(account);
    if (index < 0)
        return ST_NOT_FOUND;
    return WriteAccount(account, NamedListNameAt(g_accounts, static_cast<uint32_t>(index)));
}

StatusCode SaveAccountAt(uint32_t index)
{
    Account* account = AccountAt(index);
    if (account == nullptr)
        return ST_NOT_FOUND;
    return WriteAccount(account, NamedListNameAt(g_accounts, index));
}

StatusCode TrustAccountCertificate(Account* account, bool outgoing, const char* thumbprint)
{
    if (AccountIndex(account) < 0)
        return ST_NOT_FOUND;
    // A thumbprint of 64 hexadecimal digits, and nothing else, matches itself.
    if (thumbprint == nullptr || !ThumbprintMatches(thumbprint, thumbprint))
        return ST_BAD_ARGUMENT;
    // The thumbprint replaces the incoming or outgoing field by the flag and is saved at once.
    if (!SetOwnedText(outgoing ? &account->SendTrustedCert : &account->ChkTrustedCert, thumbprint))
        return ST_NO_MEMORY;
    return SaveAccount(account);
}

StatusCode AddAccount(const char* name, Account** out)
{
    if (out != nullptr)
        *out = nullptr;
    if (g_accounts == nullptr)
        return ST_NOT_READY;
    // The name is checked before any record is allocated.
    if (UnusableName(name))
        return ST_BAD_ARGUMENT;
    Account* account = CreateZeroedAccount();
    if (account == nullptr)
        return ST_NO_MEMORY;
    StatusCode result = NamedListAdd(g_accounts, name, account);
    // The list refused the record, so it is released here and the list's answer returned.
    if (result != ST_OK) {
        AccountRelease(account);
        return result;
    }
    // Without a mailbox the account is taken out of the list again.
    if (CreateMailbox(account) != ST_OK) {
        int32_t index = AccountIndex(account);
        NamedListRemoveAt(g_accounts, static_cast<uint32_t>(index));
        return ST_NO_MEMORY;
    }
    InitFilterContext(account, name);
    // The sort comes last, so callers should keep *out rather than an index.
    SortAccounts();
    if (out != nullptr)
        *out = account;
    return ST_OK;
}

StatusCode DeleteAccount(Account* account)
{
    int32_t index = AccountIndex(account);
    if (index < 0)
        return ST_BAD_ARGUMENT;
    // The context is closed and nulled before the removal, so the list's release function finds
    // nothing left to close.
    if (account->FilterContext != nullptr) {
        FilterContexts().close(&account->FilterContext);
        account->FilterContext = nullptr;
    }
    // The subtree is deleted by name before the list entry, and its name, go away.
    if (g_store != nullptr)
        DeleteTree(g_store, NamedListNameAt(g_accounts, static_cast<uint32_t>(index)));
    return NamedListRemoveAt(g_accounts, static_cast<uint32_t>(index));
}

StatusCode RenameAccount(Account* account, const char* newName)
{
    int32_t index = AccountIndex(account);
    // Unlike AddAccount, an empty new name is refused here with ST_BAD_ARGUMENT.
    if (index < 0 || newName == nullptr || newName[0] == '\0' || UnusableName(newName))
        return ST_BAD_ARGUMENT;
    const char* oldName = NamedListNameAt(g_accounts, static_cast<uint32_t>(index));
    if (strcmp(oldName, newName) == 0)
        return 1;
    // oldName points into the list, and the rename below replaces it, so a copy is kept for the
    // store work.
    char* previous = DuplicateText(oldName);
    if (previous == nullptr)
        return ST_NO_MEMORY;
    StatusCode result = NamedListRename(g_accounts, static_cast<uint32_t>(index), newName);
    if (result != ST_OK) {
        free(previous);
        return result;
    }
    // The rules follow the account: the plug-in moves them itself when it
    // holds a context; otherwise the Filters key is carried over here, so that
    // deleting the old subkey does not lose them. A copy that stopped partway
    // keeps the old subkey whole (the old name shows up again at the next
    // load, rules included) rather than lose rules.
    bool moved = account->FilterContext != nullptr &&
                 FilterContexts().changePath(account->FilterContext, newName) == ST_OK;
    if (g_store != nullptr) {
        bool copied = moved;
        if (!moved) {
            // Nine bytes cover the backslash, the seven letters of "Filters" and the terminator.
            size_t fromLength = strlen(previous) + 9;
            size_t toLength = strlen(newName) + 9;
            char* from = static_cast<char*>(malloc(fromLength));
            char* to = static_cast<char*>(malloc(toLength));
            if (from != nullptr && to != nullptr) {
                snprintf(from, fromLength, "%s\\Filters", previous);
                snprintf(to, toLength, "%s\\Filters", newName);
                copied = CopyKeyTree(static_cast<HKEY>(g_store), from, to);
            }
            free(from);
            free(to);
        }
        // The old subkey is deleted only when the rules were moved or copied; without a store
        // nothing is touched.
        if (copied)
            DeleteTree(g_store, previous);
    }
    free(previous);
    // The values are written under the new name after the old subtree is gone; the write's result
    // is not looked at and ST_OK is returned.
    WriteAccount(account, newName);
    SortAccounts();
    return ST_OK;
}

void AccountDefaults(Account* account)
{
    AccountFieldsSetDefaults(account);
}

uint32_t AccountCount()
{
    // Zero before LoadAccounts.
    return g_accounts != nullptr ? g_accounts->count : 0;
}

Account* AccountAt(uint32_t index)
{
    return static_cast<Account*>(NamedListAt(g_accounts, index));
}

Account* FindAccount(const char* name)
{
    if (g_accounts == nullptr || name == nullptr)
        return nullptr;
    return static_cast<Account*>(NamedListFind(g_accounts, name, nullptr));
}

int32_t AccountIndex(const Account* account)
{
    if (g_accounts == nullptr || account == nullptr)
        return -1;
    // Accounts are found by pointer, so a record no longer in the list, such as one just deleted,
    // gives -1.
    for (uint32_t i = 0; i < g_accounts->count; ++i) {
        if (NamedListAt(g_accounts, i) == account)
            return static_cast<int32_t>(i);
    }
    return -1;
}

const char* AccountName(const Account* account)
{
    int32_t index = AccountIndex(account);
    // The name belongs to the list and lasts until the account is renamed or removed or the list
    // is destroyed.
    return index < 0 ? nullptr : NamedListNameAt(g_accounts, static_cast<uint32_t>(index));
}

bool AnyAccountConfigured()
{
    for (uint32_t i = 0; i < AccountCount(); ++i) {
        const Account* a = AccountAt(i);
        // Configured means both a non-empty check server and a non-empty login; no other field is
        // looked at.
        if (a->ChkServer != nullptr && a->ChkServer[0] != '\0' && a->ChkLogin != nullptr &&
            a->ChkLogin[0] != '\0')
            return true;
    }
    return false;
}

void MarkSkippedAccounts()
{
    // The buffer has StatusText's size, so copying it in always fits.
    char skipped[sizeof(Account::StatusText)];
    LoadResourceText(IDS_ACCOUNT_SKIPPED, skipped, sizeof skipped);
    for (uint32_t i = 0; i < AccountCount(); ++i) {
        Account* a = AccountAt(i);
        // Accounts that are checked are left untouched.
        if (a->CheckIt != 0)
            continue;
        CopyText(a->StatusText, sizeof a->StatusText, skipped);
        a->CheckResult = RESULT_NONE;
        a->SchedState = SCHED_IDLE;
        MailboxCounterSet* counters = MailboxCounters(a->Mailbox);
        if (counters != nullptr)
            *counters = MailboxCounterSet{};
    }
}
