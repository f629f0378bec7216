// dialup_test.cpp: dial-up through the remote access library, with a
// stand-in library of the tests' own (tests/support/ras_stand_in.cpp) loaded
// in place of the system's: listing entries, dialling an entry with its own
// number, hanging up only the program's own line, and the check runs around
// which the program dials and hangs up, against the shared Dovecot server.
//
// The program loads the library once per process: the test runs twice, as
// PW_RAS_LIBRARY says: "stand-in" (loaded with "rasapi32=n") runs the cases
// with the stand-in, "off" (the library switched off with "rasapi32=") those
// without the library (DialUpMissing).
#include "app/check/check_engine.h"
#include "app/check/check_scheduler.h"
#include "app/engine/dialup.h"
#include "app/engine/session_seams.h"
#include "app/resources/resource_ids.h"
#include "app/settings/account_list.h"
#include "app/settings/dialup_settings.h"
#include "app/settings/global_settings.h"
#include "app/settings/profiles.h"
#include "app/ui/settings_dialog.h"
#include "app/ui/window_seams.h"
#include "common/fixed_text.h"
#include "common/message_box.h"
#include "support/dialog_driver.h"
#include "support/mail_fixture.h"
#include "support/ras_stand_in_control.h"
#include "support/test_files.h"
#include "support/window_waits.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Which of the two runs this is.
bool LibraryRun(const char* mode)
{
    const char* given = getenv("PW_RAS_LIBRARY");
    return given != nullptr && strcmp(given, mode) == 0;
}

class DialUp : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!LibraryRun("stand-in"))
            GTEST_SKIP() << "runs with the stand-in library (PW_RAS_LIBRARY=stand-in)";
        // The stand-in must be the library the program found.
        ASSERT_TRUE(DialUpAvailable());
        StandInReset();
        StandInWriteList("Entries", {"Office", "Home", "Travel"});
        StandInWriteList("Connections", {});
        StandInWriteList("Calls", {});
        DialUpForget();
    }
    void TearDown() override
    {
        DialUpForget();
        StandInReset();
    }
};

TEST_F(DialUp, EntriesAreListedInTheLibrarysOrderAndErrorsShowItsText)
{
    ASSERT_TRUE(DialUpAvailable());
    std::vector<std::string> names;
    // Three entries do not fit the first call's room for one.
    EXPECT_EQ(DialUpEntries(&names), 0u);
    EXPECT_EQ(names, (std::vector<std::string>{"Office", "Home", "Travel"}));
    EXPECT_EQ(StandInCalls("RasEnumEntriesA").size(), 2u);
    StandInWriteList("Entries", {});
    EXPECT_EQ(DialUpEntries(&names), 0u);
    EXPECT_TRUE(names.empty());

    MessageRecorder messages;
    DialUpShowError(nullptr, 623);
    DialUpShowError(nullptr, 999);
    const std::vector<ShownMessage> shown = messages.Messages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, "DialUp Error");
    EXPECT_EQ(shown[0].text, "The phone book entry of this connection cannot be found.");
    EXPECT_EQ(shown[0].style & MB_ICONMASK, static_cast<unsigned>(MB_ICONSTOP));
    EXPECT_EQ(shown[1].text, "Undefined RAS Error.");
}

TEST_F(DialUp, DialsTheEntrysOwnNumberAndHangsUpOnlyItsOwnLine)
{
    // The entry's stored number, user and password are dialled, synchronously.
    ASSERT_TRUE(DialUpDial("Office"));
    EXPECT_EQ(StandInCalls("RasDialA"), (std::vector<std::string>{"RasDialA Office number= user=dialer password=secret"}));
    EXPECT_TRUE(DialUpConnected());
    DialUpHangUp();
    EXPECT_EQ(StandInCalls("RasHangUpA"), (std::vector<std::string>{"RasHangUpA 100"}));
    EXPECT_TRUE(StandInReadList("Connections").empty());
    EXPECT_FALSE(DialUpConnected());

    // A line the user dialled is used, never hung up.
    StandInWriteList("Calls", {});
    StandInWriteList("Connections", {"7 Home"});
    EXPECT_TRUE(DialUpDial("Office"));
    DialUpHangUp();
    EXPECT_TRUE(StandInCalls("RasDialA").empty());
    EXPECT_TRUE(StandInCalls("RasHangUpA").empty());

    // A dial that fails hangs up what it opened, once; an unknown entry is
    // not dialled.
    StandInWriteList("Connections", {});
    StandInWriteNumber("DialError", 676);
    EXPECT_FALSE(DialUpDial("Office"));
    DialUpHangUp();
    EXPECT_EQ(StandInCalls("RasHangUpA"), (std::vector<std::string>{"RasHangUpA 100"}));
    StandInWriteNumber("DialError", 0);
    StandInWriteList("Calls", {});
    EXPECT_FALSE(DialUpDial("Nowhere"));
    EXPECT_TRUE(StandInCalls("RasDialA").empty());
}

TEST_F(DialUp, ALineIsUpWhenAnyConnectionIsAndADroppedLineOfItsOwnIsHungUp)
{
    // Two connections do not fit the first call's room for one, and the
    // first of them has dropped.
    StandInWriteList("Connections", {"7 Vpn disconnected", "8 Home"});
    EXPECT_TRUE(DialUpConnected());
    EXPECT_TRUE(StandInCalls("RasHangUpA").empty());

    StandInWriteList("Connections", {});
    ASSERT_TRUE(DialUpDial("Office"));
    StandInWriteList("Connections", {"100 Office disconnected"});
    StandInWriteList("Calls", {});
    EXPECT_FALSE(DialUpConnected());
    EXPECT_EQ(StandInCalls("RasHangUpA"), (std::vector<std::string>{"RasHangUpA 100"}));
}

// After a run the program hangs up its line, or lets the user keep it (it is
// then no longer the program's to hang up), or leaves it the program's.
TEST_F(DialUp, HangingUpAfterARunFollowsTheSettings)
{
    const struct {
        uint32_t useAutoDial;
        bool hangUp;
        bool keepIfNew;
        bool newMail;
        size_t hungUpAfterRun;
        size_t hungUpLater;  // by a later hang-up of the program's own line
    } cases[] = {
        {1, true, false, false, 1, 1}, {1, true, false, true, 1, 1},  {1, true, true, true, 0, 0},
        {1, true, true, false, 1, 1},  {1, false, false, false, 0, 1}, {2, true, false, false, 0, 1},
        {0, true, false, false, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.useAutoDial << c.hangUp << c.keepIfNew << c.newMail);
        StandInWriteList("Connections", {});
        StandInWriteList("Calls", {});
        ASSERT_TRUE(DialUpDial("Office"));
        HangUpAfterRun(c.useAutoDial, c.hangUp, c.keepIfNew, c.newMail);
        EXPECT_EQ(StandInCalls("RasHangUpA").size(), c.hungUpAfterRun);
        DialUpHangUp();
        EXPECT_EQ(StandInCalls("RasHangUpA").size(), c.hungUpLater);
    }
}

// --- check runs ---------------------------------------------------------------

int QuietMessage(void*, unsigned, const char*, const char*)
{
    return IDOK;
}

std::string Message(int n)
{
    return "From: dialup@example.com\r\nSubject: Dial " + std::to_string(n) + "\r\n\r\nBody\r\n";
}

class DialUpRuns : public DialUp {
protected:
    void SetUp() override
    {
        DialUp::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        std::string error;
        if (!MailFixtureLoad(&servers, &error))
            GTEST_SKIP() << error;
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        profile = std::string(temp) + "pw-dialup-" + std::to_string(GetCurrentProcessId()) + ".pwpf";
        DeleteFileA(profile.c_str());
        SetMessageBoxHook(QuietMessage);
        ASSERT_EQ(ActivateProfile(profile.c_str()), ST_OK);
        SessionSeams seams = *CurrentSessionSeams();
        seams.getSetting = GetSetting;
        SetSessionSeams(&seams);
        ConnectSettingsDialog();
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "PwDialUpOwner";
        RegisterClassA(&wc);
        owner = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance,
                                nullptr);
        ASSERT_TRUE(SchedulerInit(owner));
        ASSERT_TRUE(CheckEngineInit(owner));
        started = true;
        user = MailFixtureNewUser(servers, "dial", "pw8");
        ASSERT_FALSE(user.empty());
        Account* account = nullptr;
        ASSERT_EQ(AddAccount("Dialled", &account), ST_OK);
        SetOwnedText(&account->ChkServer, "127.0.0.1");
        SetOwnedText(&account->ChkLogin, user.c_str());
        SetOwnedText(&account->ChkPswd, "pw8");
        account->ChkPort = servers.pop3Port;
        DialupSettingsRecord* dialup = DialupSettings();
        dialup->UseAutoDial = 1;
        dialup->UseAutoHangUp = 1;
        dialup->DontHangUpIfNew = 0;
        SetOwnedText(&dialup->DialUpEntry, "Office");
    }
    void TearDown() override
    {
        if (started) {
            StopCheckAndWait();
            CheckEngineClose();
            SchedulerStop();
        }
        if (owner)
            DestroyWindow(owner);
        if (!profile.empty()) {
            DeactivateProfile();
            DeleteFileA(profile.c_str());
        }
        SetDialupOps(nullptr);
        SetWindowSeams(nullptr);
        SetSessionSeams(nullptr);
        SetMessageBoxHook(nullptr);
        DialUp::TearDown();
    }
    // A run over every account, to its end.
    void Run()
    {
        Reschedule(SCHED_QUEUE_ALL);
        ASSERT_TRUE(PumpUntil([] { return !CheckRunning(); }, 30000));
        StopCheckAndWait();
    }
    Account* Dialled() { return FindAccount("Dialled"); }

    MailServers servers;
    std::string profile;
    std::string user;
    HWND owner = nullptr;
    bool started = false;
};

TEST_F(DialUpRuns, ALineAlreadyUpIsNeitherDialledNorHungUp)
{
    StandInWriteList("Connections", {"7 Home"});
    ASSERT_FALSE(MailFixturePutMessage(servers, user, Message(1)).empty());
    Run();
    EXPECT_EQ(MailboxCount(Dialled()->Mailbox), 1u) << Dialled()->StatusText;
    EXPECT_TRUE(StandInCalls("RasDialA").empty());
    EXPECT_TRUE(StandInCalls("RasHangUpA").empty());
    EXPECT_EQ(StandInReadList("Connections"), (std::vector<std::string>{"7 Home"}));
}

TEST_F(DialUpRuns, TheLineIsDialledForARunAndKeptOnlyWhenThereIsNewMail)
{
    // No new mail: the run dials its entry and hangs it up.
    Run();
    EXPECT_EQ(StandInCalls("RasDialA").size(), 1u);
    EXPECT_EQ(StandInCalls("RasHangUpA"), (std::vector<std::string>{"RasHangUpA 100"}));
    EXPECT_TRUE(StandInReadList("Connections").empty());

    // New mail with "Don't hang up if there is new mail": the line stays, and
    // the next run, without new mail, uses it and leaves it alone.
    DialupSettings()->DontHangUpIfNew = 1;
    StandInWriteList("Calls", {});
    ASSERT_FALSE(MailFixturePutMessage(servers, user, Message(2)).empty());
    Run();
    EXPECT_EQ(MailboxCount(Dialled()->Mailbox), 1u) << Dialled()->StatusText;
    EXPECT_EQ(StandInCalls("RasDialA").size(), 1u);
    EXPECT_TRUE(StandInCalls("RasHangUpA").empty());
    EXPECT_EQ(StandInReadList("Connections").size(), 1u);
    Run();
    EXPECT_EQ(StandInCalls("RasDialA").size(), 1u);
    EXPECT_TRUE(StandInCalls("RasHangUpA").empty());
    EXPECT_EQ(StandInReadList("Connections").size(), 1u);
}

TEST_F(DialUpRuns, CheckingOnlyWhileConnectedHoldsTheQueueUntilALineIsUp)
{
    DialupSettings()->UseAutoDial = 2;
    ASSERT_FALSE(MailFixturePutMessage(servers, user, Message(3)).empty());
    Reschedule(SCHED_QUEUE_ALL);
    EXPECT_FALSE(CheckRunning());
    EXPECT_FALSE(CheckQueueEmpty());
    EXPECT_EQ(MailboxCount(Dialled()->Mailbox), 0u);

    // What the retry timer does every 30 seconds, once a line is up.
    StandInWriteList("Connections", {"7 Home"});
    ASSERT_EQ(StartCheck(nullptr, owner), ST_OK);
    ASSERT_TRUE(PumpUntil([] { return !CheckRunning(); }, 30000));
    StopCheckAndWait();
    EXPECT_TRUE(CheckQueueEmpty());
    EXPECT_EQ(MailboxCount(Dialled()->Mailbox), 1u) << Dialled()->StatusText;
    EXPECT_TRUE(StandInCalls("RasDialA").empty());
    EXPECT_TRUE(StandInCalls("RasHangUpA").empty());
}

// --- without the library --------------------------------------------------------

class DialUpMissing : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!LibraryRun("off"))
            GTEST_SKIP() << "runs with the library switched off (PW_RAS_LIBRARY=off)";
    }
};

TEST_F(DialUpMissing, NothingIsListedOrDialledAndTheErrorSaysSo)
{
    EXPECT_FALSE(DialUpAvailable());
    std::vector<std::string> names{"stale"};
    EXPECT_EQ(DialUpEntries(&names), 0u);
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(DialUpDial("Office"));
    EXPECT_FALSE(DialUpConnected());
    MessageRecorder messages;
    DialUpShowError(nullptr, 623);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].title, "DialUp Error");
    EXPECT_EQ(messages.Messages()[0].text, "Failed to load RASAPI32.DLL");
}

TEST_F(DialUpMissing, TheConnectionPageOffersNoDialUp)
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const std::string profile = std::string(temp) + "pw-dialup-missing-" + std::to_string(GetCurrentProcessId()) + ".pwpf";
    WriteWholeFile(profile, "<PIGEONWATCH6>\r\n\r\n[HKEY_CURRENT_USER\\Software\\Brindor\\Pigeonwatch]\r\n"
                            "\"UseAutoDial\"=hex:01\r\n\"DialUP Entry\"=\"Office\"\r\n\r\n");
    MessageRecorder messages;
    ASSERT_EQ(ActivateProfile(profile.c_str()), ST_OK);
    DialogThread thread([] { ShowSettingsDialog(nullptr); });
    HWND frame = thread.WaitForDialog();
    ASSERT_NE(frame, nullptr);
    HWND tabs = GetDlgItem(frame, IDC_SETTINGS_TABS);
    HWND page = FindWindowExA(frame, nullptr, "#32770", nullptr);
    HWND connection = nullptr;
    for (; page != nullptr; page = FindWindowExA(frame, page, "#32770", nullptr)) {
        if (GetDlgItem(page, IDC_CONN_AUTO_DIAL) != nullptr)
            connection = page;
    }
    ASSERT_NE(connection, nullptr);
    ASSERT_NE(tabs, nullptr);
    EXPECT_TRUE(IsChecked(connection, IDC_CONN_NO_DIALUP));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(connection, IDC_CONN_AUTO_DIAL)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(connection, IDC_CONN_ONLY_CONNECTED)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(connection, IDC_CONN_ENTRY)));
    PostMessageA(frame, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(thread.Join());
    EXPECT_TRUE(messages.Messages().empty());
    DeactivateProfile();
    DeleteFileA(profile.c_str());
}

}  // namespace
