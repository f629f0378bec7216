// new_mail_actions.cpp: the mail client and the new-mail sound.
#include "app/ui/new_mail_actions.h"

#include "app/resources/resource_ids.h"
#include "app/settings/account_list.h"
#include "app/settings/global_settings.h"
#include "common/fixed_text.h"
#include "common/message_box.h"

#include <windows.h>
#include <mmsystem.h>

#include <cstdlib>

namespace {

// Goes through accounts in list order and returns the first whose mailbox counters show any new or
// unread messages; null accounts and null counters are skipped.
Account* FirstAccountWithMail()
{
    const uint32_t count = AccountCount();
    for (uint32_t i = 0; i < count; ++i) {
        Account* account = AccountAt(i);
        const MailboxCounterSet* c = account ? MailboxCounters(account->Mailbox) : nullptr;
        if (c && c->NewCount + c->UnreadCount != 0)
            return account;
    }
    return nullptr;
}

}  // namespace

int StartMailClient(Account* account, HWND owner)
{
    if (!account)
        account = FirstAccountWithMail();
    const char* commandLine = nullptr;
    // An account's own MailClnt wins; an empty one falls back to the MailReader setting, as does
    // no account at all.
    if (account && account->MailClnt && account->MailClnt[0]) {
        commandLine = account->MailClnt;
    } else {
        intptr_t reader = 0;
        if (GetSetting(SETTING_MAIL_READER, &reader) == ST_OK)
            commandLine = reinterpret_cast<const char*>(reader);
    }
    if (!commandLine || !commandLine[0])
        return 0;
    char* line = DuplicateText(commandLine);  // the system may write into it
    if (!line)
        return 0;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                        &startup, &process);
    // Read before free, so the error reported is the one CreateProcessA set.
    const DWORD error = GetLastError();
    free(line);
    if (started) {
        // The client runs on its own; both handles are closed at once and nothing waits for it.
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return 1;
    }
    // Other failures return 0 without a message.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        ShowMessage(owner, MB_OK | MB_ICONSTOP, IDS_TITLE_PIGEONWATCH, IDS_SHELL_CLIENT_NOT_FOUND,
                    commandLine);
    else if (error == ERROR_BAD_FORMAT)
        ShowMessage(owner, MB_OK | MB_ICONSTOP, IDS_TITLE_PIGEONWATCH, IDS_SHELL_CLIENT_BAD_EXE,
                    commandLine);
    return 0;
}

void PlayNewMailSound(Account* account)
{
    const char* file = nullptr;
    if (account && account->NewMailSnd && account->NewMailSnd[0]) {
        file = account->NewMailSnd;
    } else {
        intptr_t sound = 0;
        if (GetSetting(SETTING_NEW_MAIL_SOUND, &sound) == ST_OK)
            file = reinterpret_cast<const char*>(sound);
    }
    if (file && file[0]) {
        intptr_t sync = 1;
        GetSetting(SETTING_SND_SYNC, &sync);
        // Synchronous play blocks the caller until the sound ends; SND_NODEFAULT makes a missing
        // or unplayable file fail here instead of playing the system default, so the beep below is
        // reached.
        if (PlaySoundA(file, nullptr, SND_FILENAME | SND_NODEFAULT | (sync ? SND_SYNC : SND_ASYNC)))
            return;
    }
    // MessageBeep with -1 gives the standard simple beep, for no file set or one that could not be
    // played.
    MessageBeep(static_cast<UINT>(-1));
}

