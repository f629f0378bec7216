// shell_seams.cpp: the defaults of the windows and services the shell opens
// but does not own: a short "not available" message where the user asked for
// a window, nothing otherwise.
#include "app/shell/shell_seams.h"

#include "app/resources/resource_ids.h"
#include "app/settings/account_list.h"
#include "app/ui/profiles_dialog.h"
#include "app/shell/check_scheduler.h"
#include "app/shell/main_window.h"
#include "app/shell/shell_trace.h"
#include "app/shell/tray.h"
#include "common/message_box.h"

namespace {

void NotAvailable()
{
    ShowMessage(MainWindow(), MB_OK | MB_ICONINFORMATION, IDS_TITLE_PIGEONWATCH,
                IDS_SHELL_NOT_AVAILABLE);
}

void NoSettingsDialog(HWND)
{
    ShellTrace("settings dialog requested");
    NotAvailable();
}
bool NoSettingsOpen(bool) { return false; }
void NoResultWindow()
{
    ShellTrace("result window requested");
    NotAvailable();
}
HWND NoResultHandle() { return nullptr; }
void NoCompose() { NotAvailable(); }
void NoPreview(const char*, const char*, size_t) {}
// The Profiles dialog is reached through the settings module's seam, which
// the dialog's own module fills.
int ProfilesDialog(HWND owner, int mode)
{
    return OpenProfilesDialog(owner, mode);
}
int NoUninstall(const char*) { return 0; }
void NoHelp(HWND, const char*, UINT, ULONG_PTR) {}
void NoDial(const char*) {}
void NoHangUp(bool) {}
bool NoDialup() { return false; }

const ShellSeams kDefaults = {
    NoSettingsDialog, NoSettingsOpen, NoResultWindow, NoResultHandle, AcknowledgeNewMailDefault,
    NoCompose, NoPreview, ProfilesDialog, NoUninstall, NoUninstall, NoHelp, NoDial, NoHangUp,
    NoDialup,
};

ShellSeams g_seams = kDefaults;

template <typename T>
void Take(T& member, T given, T fallback)
{
    member = given ? given : fallback;
}

// Acknowledgements asked for while the check thread works on the mailboxes
// wait here until it is done with them.
struct Acknowledgements {
    CRITICAL_SECTION lock;
    bool checkWorking;
    bool all;
    uint32_t count;
    Account* accounts[256];
    Acknowledgements() : checkWorking(false), all(false), count(0), accounts{}
    {
        InitializeCriticalSection(&lock);
    }
};
Acknowledgements g_acks;

// An acknowledgement carried out after a check covers only what the user had
// been told of: the messages that check found stay new, to be announced.
void MarkRead(Account* account, bool afterCheck)
{
    if (account == nullptr || account->DontCleanOldMsgs)
        return;
    if (afterCheck)
        MailboxMarkEarlierRead(account->Mailbox);
    else
        MailboxMarkAllRead(account->Mailbox);
}

void MarkAllRead(bool afterCheck)
{
    const uint32_t count = AccountCount();
    for (uint32_t i = 0; i < count; ++i)
        MarkRead(AccountAt(i), afterCheck);
}

}  // namespace

const ShellSeams& Seams()
{
    return g_seams;
}

void SetShellSeams(const ShellSeams* seams)
{
    if (!seams) {
        g_seams = kDefaults;
        return;
    }
    Take(g_seams.showSettingsDialog, seams->showSettingsDialog, kDefaults.showSettingsDialog);
    Take(g_seams.settingsDialogOpen, seams->settingsDialogOpen, kDefaults.settingsDialogOpen);
    Take(g_seams.showResultWindow, seams->showResultWindow, kDefaults.showResultWindow);
    Take(g_seams.resultWindow, seams->resultWindow, kDefaults.resultWindow);
    Take(g_seams.acknowledgeNewMail, seams->acknowledgeNewMail, kDefaults.acknowledgeNewMail);
    Take(g_seams.openComposeWindow, seams->openComposeWindow, kDefaults.openComposeWindow);
    Take(g_seams.openPreviewWindow, seams->openPreviewWindow, kDefaults.openPreviewWindow);
    Take(g_seams.openProfilesDialog, seams->openProfilesDialog, kDefaults.openProfilesDialog);
    Take(g_seams.uninstall, seams->uninstall, kDefaults.uninstall);
    Take(g_seams.deleteOriginal, seams->deleteOriginal, kDefaults.deleteOriginal);
    Take(g_seams.help, seams->help, kDefaults.help);
    Take(g_seams.dial, seams->dial, kDefaults.dial);
    Take(g_seams.hangUp, seams->hangUp, kDefaults.hangUp);
    Take(g_seams.dialupConnected, seams->dialupConnected, kDefaults.dialupConnected);
}

void AcknowledgeNewMailDefault(Account* account)
{
    EnterCriticalSection(&g_acks.lock);
    if (g_acks.checkWorking) {
        if (!account) {
            g_acks.all = true;
        } else if (g_acks.count < sizeof g_acks.accounts / sizeof g_acks.accounts[0]) {
            bool listed = false;
            for (uint32_t i = 0; i < g_acks.count; ++i)
                listed = listed || g_acks.accounts[i] == account;
            if (!listed)
                g_acks.accounts[g_acks.count++] = account;
        }
        LeaveCriticalSection(&g_acks.lock);
        return;
    }
    if (account)
        MarkRead(account, false);
    else
        MarkAllRead(false);
    LeaveCriticalSection(&g_acks.lock);
    if (!account && !CheckRunning()) {
        StopFlash();
        UpdateTraySummary(nullptr, nullptr, nullptr);
    }
}

void BeginMailboxWork()
{
    EnterCriticalSection(&g_acks.lock);
    g_acks.checkWorking = true;
    LeaveCriticalSection(&g_acks.lock);
}

void EndMailboxWork()
{
    EnterCriticalSection(&g_acks.lock);
    g_acks.checkWorking = false;
    if (g_acks.all) {
        MarkAllRead(true);
    } else {
        for (uint32_t i = 0; i < g_acks.count; ++i)
            MarkRead(g_acks.accounts[i], true);
    }
    g_acks.all = false;
    g_acks.count = 0;
    LeaveCriticalSection(&g_acks.lock);
}
