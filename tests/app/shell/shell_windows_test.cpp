// shell_windows_test.cpp: the progress window, the notification window and
// starting the mail client, driven in this process with a profile active.
#include "app/resources/ids_shell.h"
#include "app/settings/account_list.h"
#include "app/settings/global_settings.h"
#include "app/settings/profiles.h"
#include "app/shell/check_scheduler.h"
#include "app/shell/progress_window.h"
#include "app/shell/tray.h"
#include "common/fixed_text.h"
#include "common/message_box.h"
#include "support/mail_fixture.h"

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

void Pump(DWORD ms)
{
    const DWORD start = GetTickCount();
    MSG msg;
    while (GetTickCount() - start < ms) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(10);
    }
}

std::string ItemText(HWND dialog, int id)
{
    char text[256] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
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
        CloseNotification();
        CloseProgress();
        DeactivateProfile();
        SetMessageBoxHook(nullptr);
        DeleteFileA(profile.c_str());
    }
    std::string profile;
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
    ShowNotification(5);
    EXPECT_EQ(NotificationWindow(), window);
    EXPECT_EQ(ItemText(window, IDC_NOTIFY_TEXT), "You have 5 new message(s).");

    intptr_t remind = -1;
    ASSERT_EQ(GetSetting(SETTING_REMIND_LATER, &remind), ST_OK);
    EXPECT_EQ(remind, 0);
    SendMessageA(window, WM_COMMAND, IDOK, 0);  // "Remind &Later"
    Pump(50);
    EXPECT_EQ(NotificationWindow(), nullptr);
    GetSetting(SETTING_REMIND_LATER, &remind);
    EXPECT_EQ(remind, 1);

    // A count below 1 closes an open window.
    SetSetting(SETTING_REMIND_LATER, 0);
    ShowNotification(2);
    ASSERT_NE(NotificationWindow(), nullptr);
    ShowNotification(0);
    Pump(50);
    EXPECT_EQ(NotificationWindow(), nullptr);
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
TEST_F(ShellWindows, SingleRetrievalRunsBehindTheModalProgressWindow)
{
    MailServers servers;
    std::string error;
    if (!MailFixtureLoad(&servers, &error))
        GTEST_SKIP() << error;
    const std::string user = MailFixtureNewUser(servers, "shellone", "pw5");
    ASSERT_FALSE(user.empty());
    ASSERT_FALSE(MailFixturePutMessage(servers, user,
                                       "From: a@example.com\r\nSubject: Fetch me\r\n\r\nThe body\r\n")
                     .empty());

    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "PwShellTestOwner";
    RegisterClassA(&wc);
    HWND owner = CreateWindowExA(0, wc.lpszClassName, "owner", WS_POPUP, 0, 0, 10, 10, nullptr,
                                 nullptr, wc.hInstance, nullptr);
    ASSERT_TRUE(SchedulerInit(owner));
    ASSERT_TRUE(CheckEngineInit());

    Account* account = nullptr;
    ASSERT_EQ(AddAccount("One", &account), ST_OK);
    SetOwnedText(&account->ChkServer, "127.0.0.1");
    SetOwnedText(&account->ChkLogin, user.c_str());
    SetOwnedText(&account->ChkPswd, "pw5");
    account->ChkPort = servers.pop3Port;
    account->ChkTmout = 30;

    // A check of the account first, for the message's id.
    Reschedule(SCHED_QUEUE_ALL);
    for (int i = 0; i < 200 && (CheckRunning() || MailboxCount(account->Mailbox) == 0); ++i)
        Pump(50);
    StopCheckAndWait();
    ASSERT_EQ(MailboxCount(account->Mailbox), 1u) << account->StatusText;
    const MessageEntry* entry = MailboxEntryAt(account->Mailbox, 0);

    CheckRequest request{};
    request.Flags = REQ_RETRIEVE_WHOLE | REQ_NO_SAVE;
    request.Account = account;
    request.TargetUidl = entry->Uidl;
    EXPECT_EQ(StartCheck(&request, owner), ST_OK);
    EXPECT_FALSE(CheckRunning());
    EXPECT_EQ(ProgressWindow(), nullptr);
    ASSERT_NE(request.Buffer, nullptr);
    EXPECT_NE(std::string(request.Buffer).find("Subject: Fetch me"), std::string::npos);
    free(request.Buffer);

    StopCheckAndWait();
    CheckEngineClose();
    SchedulerStop();
    DestroyWindow(owner);
}

}  // namespace
