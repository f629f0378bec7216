// check_engine_test.cpp: the check engine on its own (no shell), checking an
// account on the shared Dovecot server while this thread, as the result
// window would, lists, sorts and marks the account's entries.
#include "app/check/check_engine.h"
#include "app/check/check_scheduler.h"
#include "app/engine/session_seams.h"
#include "app/settings/account_list.h"
#include "app/settings/global_settings.h"
#include "app/settings/profiles.h"
#include "common/fixed_text.h"
#include "common/message_box.h"
#include "support/mail_fixture.h"
#include "support/window_waits.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

int QuietMessage(void*, unsigned, const char*, const char*)
{
    return IDOK;
}

// The rows of a list that shows one account's entries, as the result window
// keeps them: pointers to the entries, refilled only when the engine says the
// account was updated.
struct Rows {
    Account* account = nullptr;
    std::vector<MessageEntry*> rows;
    int refills = 0;
    void Refill()
    {
        rows.clear();
        for (uint32_t i = 0; i < MailboxCount(account->Mailbox); ++i)
            rows.push_back(MailboxEntryAt(account->Mailbox, i));
        ++refills;
    }
};
Rows g_rows;

LRESULT CALLBACK ListWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == UM_ACCOUNTUPDATED) {
        if (reinterpret_cast<Account*>(lParam) == g_rows.account)
            g_rows.Refill();
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND CreateTestWindow(const char* className, WNDPROC proc)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = className;
    RegisterClassA(&wc);
    return CreateWindowExA(0, className, className, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance,
                           nullptr);
}

std::string Message(int n)
{
    return "From: sender" + std::to_string(n) + "@example.com\r\nSubject: Stress " + std::to_string(n) +
           "\r\n\r\nBody " + std::to_string(n) + "\r\n";
}

// Subject -> state of every entry of the mailbox.
std::map<std::string, uint32_t> States(Account* account)
{
    std::map<std::string, uint32_t> states;
    for (uint32_t i = 0; i < MailboxCount(account->Mailbox); ++i) {
        const MessageEntry* entry = MailboxEntryAt(account->Mailbox, i);
        states[entry->Subject] = entry->State;
    }
    return states;
}

class CheckEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        if (!MailFixtureLoad(&servers, &error))
            GTEST_SKIP() << error;
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        profile = std::string(temp) + "pw-check-engine-" + std::to_string(GetCurrentProcessId()) + ".pwpf";
        DeleteFileA(profile.c_str());
        SetMessageBoxHook(QuietMessage);
        ASSERT_EQ(ActivateProfile(profile.c_str()), ST_OK);
        SessionSeams seams = *CurrentSessionSeams();
        seams.getSetting = GetSetting;
        SetSessionSeams(&seams);
        owner = CreateTestWindow("PwCheckEngineOwner", DefWindowProcA);
        list = CreateTestWindow("PwCheckEngineList", ListWindowProc);
        ASSERT_TRUE(SchedulerInit(owner));
        ASSERT_TRUE(CheckEngineInit(owner));
        started = true;
    }
    void TearDown() override
    {
        if (started) {
            SetResultWindow(nullptr);
            StopCheckAndWait();
            CheckEngineClose();
            SchedulerStop();
        }
        for (HWND window : {owner, list})
            if (window)
                DestroyWindow(window);
        if (!profile.empty()) {
            DeactivateProfile();
            DeleteFileA(profile.c_str());
        }
        SetSessionSeams(nullptr);
        SetMessageBoxHook(nullptr);
        g_rows = Rows{};
    }
    Account* AddServerAccount(const std::string& user, const char* password)
    {
        Account* account = nullptr;
        if (AddAccount("Stress", &account) != ST_OK)
            return nullptr;
        SetOwnedText(&account->ChkServer, "127.0.0.1");
        SetOwnedText(&account->ChkLogin, user.c_str());
        SetOwnedText(&account->ChkPswd, password);
        account->ChkPort = servers.pop3Port;
        account->ChkTmout = 30;
        return account;
    }
    bool CheckAndWait()
    {
        Reschedule(SCHED_QUEUE_ALL);
        const bool ended = PumpUntil([] { return !CheckRunning(); }, 30000);
        StopCheckAndWait();
        return ended;
    }
    MailServers servers;
    std::string profile;
    HWND owner = nullptr;
    HWND list = nullptr;
    bool started = false;
};

// Checks that add and delete messages on the real server run one after the
// other while this thread sorts the rows, checks that every row still is an
// entry of the mailbox, and marks and unmarks entries. No row is freed or
// moved under the list between refills, and no mark set by the user is lost:
// a marked entry stays marked until a check deletes its message.
TEST_F(CheckEngine, EntriesStayValidAndMarksSurviveWhileChecksRun)
{
    const std::string user = MailFixtureNewUser(servers, "stress", "pw9");
    ASSERT_FALSE(user.empty());
    int put = 0;
    for (; put < 10; ++put)
        ASSERT_FALSE(MailFixturePutMessage(servers, user, Message(put)).empty());
    Account* account = AddServerAccount(user, "pw9");
    ASSERT_NE(account, nullptr);
    g_rows.account = account;
    SetResultWindow(list);
    ASSERT_TRUE(CheckAndWait());
    ASSERT_EQ(MailboxCount(account->Mailbox), 10u) << account->StatusText;
    ASSERT_GE(g_rows.refills, 1);

    std::set<std::string> marked;    // marked by the user and not unmarked since
    std::set<std::string> unmarked;  // unmarked at some time
    unsigned step = 0;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (int i = 0; i < 3; ++i, ++put)
            ASSERT_FALSE(MailFixturePutMessage(servers, user, Message(put)).empty());
        int marksThisRound = 0;
        bool unmarkedThisRound = false;
        Reschedule(SCHED_QUEUE_ALL);
        while (CheckRunning()) {
            // Every row is an entry of the mailbox: nothing was freed or
            // moved out of the list behind the window's back.
            std::set<const MessageEntry*> entries;
            for (uint32_t i = 0; i < MailboxCount(account->Mailbox); ++i)
                entries.insert(MailboxEntryAt(account->Mailbox, i));
            ASSERT_EQ(entries.size(), g_rows.rows.size());
            for (const MessageEntry* row : g_rows.rows)
                ASSERT_EQ(entries.count(row), 1u);
            std::sort(g_rows.rows.begin(), g_rows.rows.end(), [&](const MessageEntry* a, const MessageEntry* b) {
                const int order = strcmp(a->Subject, b->Subject);
                return step % 2 ? order < 0 : order > 0;
            });
            ++step;
            if (!g_rows.rows.empty() && step % 5 == 0 && marksThisRound < 3) {
                MessageEntry* row = g_rows.rows[step % g_rows.rows.size()];
                if (row->State != MSG_DELETE && unmarked.count(row->Subject) == 0) {
                    row->State = MSG_DELETE;
                    marked.insert(row->Subject);
                    ++marksThisRound;
                }
            }
            if (!unmarkedThisRound && step % 7 == 0) {
                for (MessageEntry* row : g_rows.rows) {
                    if (row->State == MSG_DELETE && marked.count(row->Subject)) {
                        row->State = MSG_READ;
                        marked.erase(row->Subject);
                        unmarked.insert(row->Subject);
                        unmarkedThisRound = true;
                        break;
                    }
                }
            }
            PumpPending();
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
        }
        StopCheckAndWait();
        EXPECT_STREQ(account->StatusText, "No errors");
        // A mark that is still there is still a mark.
        const std::map<std::string, uint32_t> states = States(account);
        for (const std::string& subject : marked) {
            auto found = states.find(subject);
            if (found != states.end()) {
                EXPECT_EQ(found->second, MSG_DELETE) << subject << " lost its mark";
            }
        }
    }
    EXPECT_GT(marked.size() + unmarked.size(), 0u);

    // One more check deletes what is still marked; the list then holds
    // exactly the messages on the server: every put message that was never
    // marked, none that stayed marked.
    ASSERT_TRUE(CheckAndWait());
    const std::map<std::string, uint32_t> states = States(account);
    for (int n = 0; n < put; ++n) {
        const std::string subject = "Stress " + std::to_string(n);
        if (marked.count(subject)) {
            EXPECT_EQ(states.count(subject), 0u) << subject << " was marked but is listed";
        } else if (!unmarked.count(subject)) {
            EXPECT_EQ(states.count(subject), 1u) << subject << " was never marked but is gone";
        }
    }
    // The server carries out the deletions after QUIT, whose reply the check
    // does not wait for.
    EXPECT_TRUE(PumpUntil(
        [&] { return MailFixtureCountMessages(servers, user) == static_cast<int>(MailboxCount(account->Mailbox)); },
        5000));
    EXPECT_EQ(g_rows.rows.size(), MailboxCount(account->Mailbox));
}

// A server's certificate that fails its check is put to the user only in a
// check the user asked for (the tray's and the result window's commands);
// a check at start or of a timer fails with the reason and asks nothing.
std::atomic<int> g_certificatesAsked{0};

StatusCode DeclineCertificate(Account*, const TlsCertificate*)
{
    ++g_certificatesAsked;
    return ST_CANCELLED;
}

TEST_F(CheckEngine, OnlyAChecksTheUserAskedForPutsACertificateToTheUser)
{
    MailTlsServers tls;
    std::string error;
    ASSERT_TRUE(MailFixtureLoadTls(&tls, &error)) << error;
    SessionSeams seams = *CurrentSessionSeams();
    seams.confirmCertificate = DeclineCertificate;
    SetSessionSeams(&seams);
    const std::string user = MailFixtureNewUser(servers, "certq", "pw7");
    ASSERT_FALSE(user.empty());
    Account* account = AddServerAccount(user, "pw7");
    ASSERT_NE(account, nullptr);
    SetOwnedText(&account->ChkServer, tls.host.c_str());
    account->ChkPort = tls.untrusted.tls;
    account->ChkSecurity = SECURITY_TLS;

    const struct {
        const char* how;
        void (*queue)();
        int asked;
    } cases[] = {
        {"all accounts at start", [] { Reschedule(SCHED_QUEUE_ALL); }, 0},
        {"the account's timer", [] { QueueAccount(kAccountTimerBase); }, 0},
        {"the tray's check of all accounts", [] { Reschedule(SCHED_QUEUE_ALL, CHECK_BY_USER); }, 1},
        {"the account's own check command", [] { QueueAccount(kAccountTimerBase, CHECK_BY_USER); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        g_certificatesAsked = 0;
        c.queue();
        ASSERT_TRUE(PumpUntil([] { return !CheckRunning(); }, 30000));
        StopCheckAndWait();
        EXPECT_EQ(g_certificatesAsked, c.asked);
        EXPECT_STREQ(account->StatusText, "certificate not trusted");
        EXPECT_EQ(account->CheckResult, RESULT_ERROR);
    }
}

}  // namespace
