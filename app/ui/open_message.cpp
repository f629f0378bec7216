// open_message.cpp: a listed message from its saved copy or from the server.
#include "app/ui/open_message.h"

#include "app/check/check_engine.h"
#include "app/engine/message_file.h"
#include "app/engine/pop3_session.h"
#include "app/resources/resource_ids.h"
#include "app/settings/account_list.h"
#include "app/settings/global_settings.h"
#include "app/ui/small_dialogs.h"
#include "app/ui/window_seams.h"
#include "common/fixed_text.h"
#include "common/message_box.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// Lines fetched when NLinesDwnLoad cannot be read.
constexpr uint32_t kDefaultLines = 10;

intptr_t SettingOr(int number, intptr_t fallback)
{
    intptr_t value = 0;
    return GetSetting(number, &value) == ST_OK ? value : fallback;
}

// Reads the file into a buffer one byte larger than it, ends it with a terminator and sets
// *length; a missing file, unknown size, failed allocation or short read gives null with *length
// untouched.
char* ReadWholeFile(const char* path, size_t* length)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    const DWORD size = GetFileSize(file, nullptr);
    char* text = size == INVALID_FILE_SIZE ? nullptr : static_cast<char*>(malloc(size_t(size) + 1));
    DWORD read = 0;
    if (text != nullptr && (!ReadFile(file, text, size, &read, nullptr) || read != size)) {
        free(text);
        text = nullptr;
    }
    CloseHandle(file);
    if (text != nullptr) {
        text[read] = '\0';
        *length = read;
    }
    return text;
}

// The entry as the window lists it now: the account by its name and the
// entry by its id, or null when either is gone.
MessageEntry* EntryNow(Account** account, const char* accountName, const char* uidl)
{
    *account = FindAccount(accountName);
    if (*account == nullptr)
        return nullptr;
    // index receives the entry's position, which is not needed here.
    int32_t index = -1;
    return MailboxFindByUidl((*account)->Mailbox, uidl, &index);
}

void Confirm(const OpenRequest& request, const char* accountName, const char* uidl)
{
    Account* account = nullptr;
    MessageEntry* entry = EntryNow(&account, accountName, uidl);
    if (entry == nullptr)
        return;
    // accountChanged is called only after MailboxConfirm, and only when the entry was found again.
    MailboxConfirm(account->Mailbox, entry);
    if (request.accountChanged != nullptr)
        request.accountChanged(account);
}

// Shows the text, and gives it back or frees it as the flags say.
char* Deliver(const OpenRequest& request, const char* accountName, char* text, size_t length, size_t skip,
              size_t* outLength)
{
    // The preview gets only the part after skip; the caller's length below still counts the whole
    // text, status line included.
    if ((request.flags & OPEN_NO_PREVIEW) == 0)
        Seams().openPreviewWindow(accountName, text + skip, length - skip);
    if ((request.flags & OPEN_RETURN_TEXT) == 0) {
        free(text);
        return nullptr;
    }
    if (outLength != nullptr)
        *outLength = length;
    return text;
}

}  // namespace

char* ReadSavedCopy(const Account* account, const MessageEntry* entry, bool whole, size_t* length)
{
    if (entry == nullptr)
        return nullptr;
    size_t size = 0;
    // The whole copy is tried first, so it wins over a partial one; with whole true the partial
    // copy is never looked at.
    for (bool partial : {false, true}) {
        if (partial && whole)
            break;
        char name[kMessageFileNameSize];
        MessageFileName(&entry->Date, entry->Subject, entry->Uidl, partial, name, sizeof name);
        char path[MAX_PATH * 2];
        // A path that cannot be built ends the search rather than trying the other name.
        if (!MessageFilePath(account, name, path, sizeof path))
            return nullptr;
        if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES)
            continue;
        // A copy that is there but cannot be read is fetched instead.
        char* text = ReadWholeFile(path, &size);
        if (text != nullptr && length != nullptr)
            *length = size;
        return text;
    }
    return nullptr;
}

char* OpenSelectedMessage(const OpenRequest& request, size_t* length, size_t* messageStart)
{
    // Outputs are zeroed first, so every null return leaves them at 0.
    if (length != nullptr)
        *length = 0;
    if (messageStart != nullptr)
        *messageStart = 0;
    if (request.entry == nullptr)
        return nullptr;
    const bool headersOnly = (request.flags & OPEN_HEADERS_ONLY) != 0;
    const bool firstLines = (request.flags & OPEN_FIRST_LINES) != 0;
    uint32_t lines = static_cast<uint32_t>(SettingOr(SETTING_N_LINES_DWN_LOAD, kDefaultLines));
    // Headers-only and first-lines requests never fetch the whole message, whatever WholeMsg says.
    bool whole = SettingOr(SETTING_WHOLE_MSG, 0) != 0 && !headersOnly && !firstLines;
    // The lines question is asked only for a plain open; it may change lines and whole, and a
    // cancel returns null.
    if (!headersOnly && !firstLines && SettingOr(SETTING_ASK_N_LINES, 0) != 0 &&
        !AskLinesToRead(request.window, &lines, &whole))
        return nullptr;
    if (request.account == nullptr)
        return nullptr;

    // The account and the entry as they are now, for after the waits.
    char accountName[256];
    // Copied before any wait, since request.entry may not stay valid across StartCheck.
    CopyText(accountName, sizeof accountName, AccountName(request.account));
    char uidl[sizeof request.entry->Uidl];
    CopyText(uidl, sizeof uidl, request.entry->Uidl);

    size_t size = 0;
    // A saved copy is shown and confirmed without contacting the server.
    if (char* saved = ReadSavedCopy(request.account, request.entry, whole, &size)) {
        char* result = Deliver(request, accountName, saved, size, 0, length);
        Confirm(request, accountName, uidl);
        return result;
    }

    CheckRequest fetch{};
    fetch.Account = request.account;
    fetch.TargetUidl = uidl;
    fetch.UserAsked = 1;  // the user opened the message
    // Headers only: TOP with 0 lines and REQ_NO_SAVE; whole: the full message; otherwise TOP with
    // the chosen number of lines (for whole, Lines stays 0 from the zero initialisation).
    if (headersOnly) {
        fetch.Flags = REQ_RETRIEVE_TOP | REQ_NO_SAVE;
        fetch.Lines = 0;
    } else if (whole) {
        fetch.Flags = REQ_RETRIEVE_WHOLE;
    } else {
        fetch.Flags = REQ_RETRIEVE_TOP;
        fetch.Lines = lines;
    }
    const StatusCode started = StartCheck(&fetch, request.window);
    char* text = fetch.Buffer;
    size = text != nullptr ? strlen(text) : 0;
    // A refusal ("-ERR") is no message either.
    if (started != ST_OK || size <= 2 || strncmp(text, "+OK", 3) != 0) {
        free(text);
        ShowMessage(request.window, MB_OK | MB_ICONEXCLAMATION, IDS_TITLE_PIGEONWATCH, IDS_DOWNLOAD_FAILED);
        return nullptr;
    }
    // A headers-only fetch leaves the entry as it was.
    if (!headersOnly)
        Confirm(request, accountName, uidl);
    // The preview shows the message after the server's status line.
    const char* lineEnd = strchr(text, '\n');
    // For "+OK 120 octets\r\nFrom: ..." skip is 16, the index just after the first newline; a text
    // with no newline gets skip 0.
    const size_t skip = lineEnd != nullptr ? size_t(lineEnd - text) + 1 : 0;
    if (messageStart != nullptr)
        *messageStart = skip;
    return Deliver(request, accountName, text, size, skip, length);
}
