// shell_windows_test.cpp: the progress window, the notification window and
// starting the mail client, driven in this process with a profile active.
#include "app/engine/message_file.h"
#include "app/engine/session_seams.h"
#include "app/resources/resource_ids.h"
#include "app/settings/account_list.h"
#include "app/settings/global_settings.h"
#include "app/settings/profiles.h"
#include "app/check/check_engine.h"
#include "app/check/check_scheduler.h"
#include "app/shell/main_window.h"
#include "app/ui/new_mail_actions.h"
#include "app/ui/progress_window.h"
#include "app/shell/tray.h"
#include "app/ui/profiles_dialog.h"
#include "app/ui/window_seams.h"
#include "common/fixed_text.h"
#include "common/message_box.h"
#include "support/mail_fixture.h"
#include "support/test_files.h"
#include "support/window_waits.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

std::string g_lastMessage;

int CaptureMessage(void*, unsigned, const char*, const char* text)
{
    g_lastMessage = text;
    return IDOK;
}

std::string ItemText(HWND dialog, int id)
{
    char text[256] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

// A window of this thread to own the timers and the modal windows.
HWND CreateOwner()
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "PwShellTestOwner";
    RegisterClassA(&wc);
    return CreateWindowExA(0, wc.lpszClassName, "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                           wc.hInstance, nullptr);
}

// An account "One" of the active profile on the fixture's POP3 server.
Account* AddServerAccount(const MailServers& servers, const std::string& user, const char* password)
{
    Account* account = nullptr;
    if (AddAccount("One", &account) != ST_OK)
        return nullptr;
    SetOwnedText(&account->ChkServer, "127.0.0.1");
    SetOwnedText(&account->ChkLogin, user.c_str());
    if (password)
        SetOwnedText(&account->ChkPswd, password);
    else
        account->ChkPswdType = 2;  // asked at every check
    account->ChkPort = servers.pop3Port;
    account->ChkTmout = 30;
    return account;
}

class ShellWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        profile = std::string(temp) + "pw-shell-windows-" + std::to_string(GetCurrentProcessId()) + ".pwpf";
        DeleteFileA(profile.c_str());
        SetMessageBoxHook(CaptureMessage);
        ASSERT_EQ(ActivateProfile(profile.c_str()), ST_OK);
        g_lastMessage.clear();
    }
    void TearDown() override
    {
        // Tests that run with the program's own wiring leave it here.
        SetSessionSeams(nullptr);
        SetMessageFileHooks(nullptr);
        SetProfilesDialogHooks(nullptr);
        SetWindowSeams(nullptr);
        CloseNotification();
        CloseProgress();
        DeactivateProfile();
        SetMessageBoxHook(nullptr);
        DeleteFileA(profile.c_str());
    }
    std::string profile;
};

// The scheduler and the check engine of this thread, with the program's own
// wiring, checking an account on the fixture's POP3 server.
class ShellChecks : public ShellWindows {
protected:
    void SetUp() override
    {
        ShellWindows::SetUp();
        if (HasFatalFailure())
            return;
        std::string error;
        if (!MailFixtureLoad(&servers, &error))
            GTEST_SKIP() << error;
        owner = CreateOwner();
        ASSERT_TRUE(SchedulerInit(owner));
        ASSERT_TRUE(CheckEngineInit(owner));
        engineStarted = true;
        ConnectShellHooks();
    }
    void TearDown() override
    {
        if (engineStarted) {
            StopCheckAndWait();
            CheckEngineClose();
            SchedulerStop();
        }
        if (owner)
            DestroyWindow(owner);
        ShellWindows::TearDown();
    }
    // A check of every account, waited for until it has ended and the account
    // lists a message.
    void CheckUntilListed(Account* account)
    {
        Reschedule(SCHED_QUEUE_ALL);
        PumpUntil([&] { return !CheckRunning() && MailboxCount(account->Mailbox) != 0; }, 20000);
        StopCheckAndWait();
    }
    MailServers servers;
    HWND owner = nullptr;
    bool engineStarted = false;
};

TEST_F(ShellWindows, ProgressKeepsTextsWhileClosedCutsThemAndReopensWhereItWasHidden)
{
    SetProgressTitle("Home");
    const std::string longText(100, 'x');
    ProgressCallback(longText.c_str(), 0);
    EXPECT_EQ(ShowProgress(nullptr, true), 0);
    HWND window = ProgressWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(ItemText(window, IDC_PROGRESS_TITLE), "Home");
    EXPECT_EQ(ItemText(window, IDC_PROGRESS_STATUS), std::string(79, 'x'));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, IDOK)));

    SetWindowPos(window, nullptr, 123, 77, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    SendMessageA(window, WM_COMMAND, IDOK, 0);  // "&Hide"
    EXPECT_EQ(ProgressWindow(), nullptr);
    EXPECT_FALSE(IsWindow(window));

    ShowProgress(nullptr, false);
    window = ProgressWindow();
    ASSERT_NE(window, nullptr);
    RECT r;
    GetWindowRect(window, &r);
    EXPECT_EQ(r.left, 123);
    EXPECT_EQ(r.top, 77);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, IDOK)));
    ProgressCallback("Connecting", 0);
    EXPECT_EQ(ItemText(window, IDC_PROGRESS_STATUS), "Connecting");

    // The end of a run closes it and empties the texts.
    CloseProgress();
    EXPECT_EQ(ProgressWindow(), nullptr);
    ShowProgress(nullptr, true);
    ASSERT_NE(ProgressWindow(), nullptr);
    EXPECT_EQ(ItemText(ProgressWindow(), IDC_PROGRESS_TITLE), "Initializing...");
    EXPECT_EQ(ItemText(ProgressWindow(), IDC_PROGRESS_STATUS), "");
}

TEST_F(ShellWindows, NotificationUpdatesOneWindowAndRemindLaterIsRemembered)
{
    ShowNotification(3);
    HWND window = NotificationWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(ItemText(window, IDC_NOTIFY_TEXT), "You have 3 new message(s).");
    EXPECT_NE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    ShowNotification(5);
    EXPECT_EQ(NotificationWindow(), window);
    EXPECT_EQ(ItemText(window, IDC_NOTIFY_TEXT), "You have 5 new message(s).");

    intptr_t remind = -1;
    ASSERT_EQ(GetSetting(SETTING_REMIND_LATER, &remind), ST_OK);
    EXPECT_EQ(remind, 0);
    SendMessageA(window, WM_COMMAND, IDOK, 0);  // "Remind &Later"
    EXPECT_TRUE(PumpUntil([] { return NotificationWindow() == nullptr; }, 5000));
    GetSetting(SETTING_REMIND_LATER, &remind);
    EXPECT_EQ(remind, 1);

    // A count below 1 closes an open window.
    SetSetting(SETTING_REMIND_LATER, 0);
    ShowNotification(2);
    ASSERT_NE(NotificationWindow(), nullptr);
    ShowNotification(0);
    EXPECT_TRUE(PumpUntil([] { return NotificationWindow() == nullptr; }, 5000));
}

TEST_F(ShellWindows, MailClientStartsOrSaysWhyNot)
{
    Account account{};
    EXPECT_EQ(StartMailClient(&account, nullptr), 0);  // no client anywhere: silently nothing
    EXPECT_EQ(g_lastMessage, "");

    char missing[] = "C:\\no\\such\\client.exe /check";
    account.MailClnt = missing;
    EXPECT_EQ(StartMailClient(&account, nullptr), 0);
    EXPECT_EQ(g_lastMessage, "Mail client not found\n(C:\\no\\such\\client.exe /check)");

    g_lastMessage.clear();
    char present[] = "C:\\windows\\system32\\cmd.exe /c exit 0";
    account.MailClnt = present;
    EXPECT_EQ(StartMailClient(&account, nullptr), 1);
    EXPECT_EQ(g_lastMessage, "");
}

// A single retrieval (as the result window asks for one): the check thread
// fetches the message while the progress window is shown modally, with
// "&Hide" disabled, and the window goes away by itself when the thread ends.
TEST_F(ShellChecks, SingleRetrievalRunsBehindTheModalProgressWindow)
{
    const std::string user = MailFixtureNewUser(servers, "shellone", "pw5");
    ASSERT_FALSE(user.empty());
    ASSERT_FALSE(MailFixturePutMessage(servers, user,
                                       "From: a@example.com\r\nSubject: Fetch me\r\n\r\nThe body\r\n")
                     .empty());
    Account* account = AddServerAccount(servers, user, "pw5");
    ASSERT_NE(account, nullptr);

    // A check of the account first, for the message's id.
    CheckUntilListed(account);
    ASSERT_EQ(MailboxCount(account->Mailbox), 1u) << account->StatusText;
    const MessageEntry* entry = MailboxEntryAt(account->Mailbox, 0);

    // With the program's own wiring the message is also saved, in the
    // account's folder under the download root.
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const std::string root = std::string(temp) + "pw-shell-files-" + std::to_string(GetCurrentProcessId());
    const std::string folder = root + "\\One";
    ASSERT_TRUE(SetOwnedText(&GlobalSettingsBlock()->DwnRtDir, root.c_str()));

    CheckRequest request{};
    request.Flags = REQ_RETRIEVE_WHOLE;
    request.Account = account;
    request.TargetUidl = entry->Uidl;
    EXPECT_EQ(StartCheck(&request, owner), ST_OK);
    EXPECT_FALSE(CheckRunning());
    EXPECT_EQ(ProgressWindow(), nullptr);
    ASSERT_NE(request.Buffer, nullptr);
    EXPECT_NE(std::string(request.Buffer).find("Subject: Fetch me"), std::string::npos);
    free(request.Buffer);

    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*.eml").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE) << "no message file in " << folder << "; " << g_lastMessage;
    const std::string name = found.cFileName;
    EXPECT_FALSE(FindNextFileA(search, &found)) << "more than one message file";
    FindClose(search);
    const std::string ending = "-Fetch me-" + std::string(entry->Uidl).substr(0, 16) + ".eml";
    EXPECT_GT(name.size(), ending.size());
    EXPECT_EQ(name.substr(name.size() - ending.size()), ending) << name;
    EXPECT_NE(ReadWholeFile(folder + "\\" + name).find("The body\r\n.\r\n"), std::string::npos);
    DeleteFileA((folder + "\\" + name).c_str());
    RemoveDirectoryA(folder.c_str());
    RemoveDirectoryA(root.c_str());
}

// What the Profiles dialog found when it came up.
struct ProfilesDialogSeen {
    HANDLE checkThread;
    bool opened;
    bool threadEnded;
    bool checkRunning;
};

DWORD WINAPI WatchForProfilesDialog(void* parameter)
{
    ProfilesDialogSeen* seen = static_cast<ProfilesDialogSeen*>(parameter);
    for (int i = 0; i < 600; ++i) {
        HWND dialog = FindWindowA(nullptr, "Pigeonwatch Profiles");
        if (dialog && IsWindowVisible(dialog)) {
            seen->threadEnded = WaitForSingleObject(seen->checkThread, 0) == WAIT_OBJECT_0;
            seen->checkRunning = CheckRunning();
            seen->opened = true;
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            return 0;
        }
        Sleep(50);
    }
    return 0;
}

// The Profiles dialog frees the accounts when it switches profiles, so it
// opens only once the check thread is gone. Here the thread waits in the
// password prompt when "&Profiles..." is chosen from the tray.
TEST_F(ShellChecks, ProfilesDialogOpensOnlyAfterTheCheckThreadHasEnded)
{
    const std::string user = MailFixtureNewUser(servers, "shellprof", "pw6");
    ASSERT_FALSE(user.empty());
    Account* account = AddServerAccount(servers, user, nullptr);
    ASSERT_NE(account, nullptr);

    Reschedule(SCHED_QUEUE_ALL);
    HWND prompt = WaitForVisibleWindow("Pigeonwatch Password Prompt", 20000);
    ASSERT_NE(prompt, nullptr);
    ProfilesDialogSeen seen{OpenThread(SYNCHRONIZE, FALSE, GetWindowThreadProcessId(prompt, nullptr)), false,
                            false, true};
    ASSERT_NE(seen.checkThread, nullptr);
    HANDLE watcher = CreateThread(nullptr, 0, WatchForProfilesDialog, &seen, 0, nullptr);
    ASSERT_NE(watcher, nullptr);

    RunCommand(IDM_PROFILES);
    WaitForSingleObject(watcher, 40000);
    CloseHandle(watcher);
    EXPECT_TRUE(seen.opened);
    EXPECT_TRUE(seen.threadEnded);
    EXPECT_FALSE(seen.checkRunning);
    EXPECT_FALSE(IsWindow(prompt));
    CloseHandle(seen.checkThread);

    // The thread finished its work on the account, which is still listed.
    ASSERT_EQ(AccountCount(), 1u);
    EXPECT_EQ(AccountAt(0), account);
    EXPECT_STREQ(AccountName(account), "One");
    EXPECT_STREQ(account->StatusText, "Operation canceled");
}

// "&Ignore" in the notification window while the next check works on the
// mailbox: the messages are marked read once the check thread is done with
// them, not under its feet, and what that check found stays new.
TEST_F(ShellChecks, NewMailAcknowledgedDuringACheckIsMarkedReadAfterItsSessions)
{
    const std::string user = MailFixtureNewUser(servers, "shellack", "pw8");
    ASSERT_FALSE(user.empty());
    ASSERT_FALSE(MailFixturePutMessage(servers, user, "From: a@example.com\r\nSubject: New\r\n\r\nHi\r\n").empty());
    Account* account = AddServerAccount(servers, user, "pw8");
    ASSERT_NE(account, nullptr);
    CheckUntilListed(account);
    ASSERT_EQ(MailboxCount(account->Mailbox), 1u) << account->StatusText;
    MessageEntry* entry = MailboxEntryAt(account->Mailbox, 0);
    ASSERT_EQ(entry->State, MSG_NEW);

    // The next check, which also finds a second message, prepares the
    // mailbox and then waits for the password.
    ASSERT_FALSE(MailFixturePutMessage(servers, user, "From: b@example.com\r\nSubject: Newer\r\n\r\nHi\r\n").empty());
    account->ChkPswdType = 2;
    Reschedule(SCHED_QUEUE_ALL);
    HWND prompt = WaitForVisibleWindow("Pigeonwatch Password Prompt", 20000);
    ASSERT_NE(prompt, nullptr);
    ShowNotification(1);
    ASSERT_NE(NotificationWindow(), nullptr);
    SendMessageA(NotificationWindow(), WM_COMMAND, IDC_NOTIFY_IGNORE, 0);
    EXPECT_EQ(entry->State, MSG_UNCONFIRMED_UNREAD);  // as the thread left it

    SetDlgItemTextA(prompt, IDC_PASSWORD_EDIT, "pw8");
    PostMessageA(prompt, WM_COMMAND, IDOK, 0);
    PumpUntil([] { return !CheckRunning(); }, 20000);
    StopCheckAndWait();
    EXPECT_STREQ(account->StatusText, "No errors");
    EXPECT_EQ(entry->State, MSG_READ);
    // The message that check found was not acknowledged: it stays new.
    ASSERT_EQ(MailboxCount(account->Mailbox), 2u);
    EXPECT_EQ(MailboxEntryAt(account->Mailbox, 1)->State, MSG_NEW);
    EXPECT_EQ(MailboxCounters(account->Mailbox)->NewCount, 1u);
    EXPECT_EQ(MailboxCounters(account->Mailbox)->UnreadCount, 0u);
}

}  // namespace
