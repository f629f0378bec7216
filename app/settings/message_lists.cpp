// message_lists.cpp: saving and restoring the accounts' mailboxes in the store.
#include "app/settings/message_lists.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <windows.h>

#include "app/settings/account_list.h"
#include "app/settings/message_list_format.h"

namespace {

// "<name>\MsgBox" as a new heap text, or null when memory is missing.
char* MessageKeyName(const char* name)
{
    // Room for the name, the 7 characters of "\MsgBox" and the terminator: "Home" gives 4 + 8 = 12
    // bytes for "Home\MsgBox".
    size_t length = strlen(name) + 8;
    char* key = static_cast<char*>(malloc(length));
    if (key != nullptr)
        snprintf(key, length, "%s\\MsgBox", name);
    return key;
}

}  // namespace

StatusCode SaveMessageLists()
{
    StoreHandle store = AccountStore();
    NamedList* list = AccountList();
    if (store == nullptr || list == nullptr)
        return 1;
    // Names and accounts are read by the same index i, so the list must not change while this loop
    // runs.
    for (uint32_t i = 0; i < list->count; ++i) {
        const char* name = NamedListNameAt(list, i);
        Account* account = static_cast<Account*>(NamedListAt(list, i));
        char* keyName = MessageKeyName(name);
        if (keyName == nullptr)
            return ST_NO_MEMORY;
        // The old subkey goes first, so entries no longer in the mailbox are not left behind; an
        // account without a mailbox ends with no stored list.
        DeleteTree(store, keyName);
        StoreHandle key = nullptr;
        if (account->Mailbox != nullptr && OpenSubkey(store, keyName, &key) == ST_OK) {
            char line[kMessageLineCapacity];
            uint32_t count = MailboxCount(account->Mailbox);
            for (uint32_t k = 0; k < count; ++k) {
                const MessageEntry* entry = MailboxEntryAt(account->Mailbox, k);
                // kMessageLineCapacity is the longest line the formatter makes, so no line is cut
                // here.
                FormatMessageLine(entry, line, sizeof line);
                WriteValue(key, nullptr, entry->Uidl, line, 0, VK_STRING_BUF);
            }
            CloseSubkey(key);
        }
        free(keyName);
    }
    // Runs only after every account was written; an early ST_NO_MEMORY return skips it.
    DestroyAccountList();
    return ST_OK;
}

void LoadMessageList(StoreHandle store, Account* account, const char* name)
{
    if (store == nullptr || account == nullptr || name == nullptr)
        return;
    char* keyName = MessageKeyName(name);
    if (keyName == nullptr)
        return;
    StoreHandle key = nullptr;
    StatusCode opened = OpenSubkey(store, keyName, &key);
    free(keyName);
    if (opened != ST_OK)
        return;

    HKEY hkey = static_cast<HKEY>(key);
    DWORD longestName = 0;
    DWORD longestData = 0;
    // The longest value name and value data size the key holds decide how big both buffers must
    // be.
    RegQueryInfoKeyA(hkey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     &longestName, &longestData, nullptr, nullptr);
    char* valueName = static_cast<char*>(malloc(longestName + 2));
    char* data = static_cast<char*>(malloc(longestData + 2));
    bool any = false;
    if (valueName != nullptr && data != nullptr) {
        for (DWORD index = 0;; ++index) {
            DWORD nameLength = longestName + 2;
            // One byte less than the buffer, so the terminator written below always fits after the
            // longest value.
            DWORD dataSize = longestData + 1;
            DWORD type = 0;
            if (RegEnumValueA(hkey, index, valueName, &nameLength, nullptr, &type,
                              reinterpret_cast<BYTE*>(data), &dataSize) != ERROR_SUCCESS)
                break;
            // Set for every value enumerated, even one the parser then rejects.
            any = true;
            // Registry data need not end in a terminator; this makes the line a C string for
            // ParseMessageLine.
            data[dataSize] = '\0';
            MessageEntry entry;
            // Any type: a line that came back from a profile as a byte block
            // still counts; data without the markers is skipped by the parser.
            if (ParseMessageLine(valueName, data, &entry))
                MailboxAdd(&account->Mailbox, &entry);
        }
    }
    free(valueName);
    free(data);
    // A key with no values leaves CheckResult and the counts as they were.
    if (any) {
        account->CheckResult = RESULT_RESTORED;
        MailboxRecount(account->Mailbox, 1);
    }
    CloseSubkey(key);
}
