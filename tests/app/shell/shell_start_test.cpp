// shell_start_test.cpp: the program's start, message loop and shutdown run in
// this process (RunPigeonwatch on the test's thread), so that a session seam
// of the test's own can act out a check thread that runs out of memory.
#include "app/engine/session_seams.h"
#include "app/settings/account_list.h"
#include "app/check/check_engine.h"
#include "app/check/check_scheduler.h"
#include "app/shell/main_window.h"
#include "app/ui/settings_dialog.h"
#include "common/fixed_text.h"
#include "common/message_box.h"
#include "support/mail_fixture.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Shown {
    std::string text;
    DWORD thread;
};
std::vector<Shown> g_shown;
volatile LONG g_shownLock;
DWORD g_passwordThread;
uint16_t g_pop3Port;
std::string g_user;

int RecordMessage(void*, unsigned, const char*, const char* text)
{
    while (InterlockedExchange(&g_shownLock, 1) != 0)
        Sleep(0);
    g_shown.push_back({text, GetCurrentThreadId()});
    InterlockedExchange(&g_shownLock, 0);
    return IDOK;
}

StatusCode PasswordOutOfMemory(Account*, char** password)
{
    *password = nullptr;
    g_passwordThread = GetCurrentThreadId();
    return ST_NO_MEMORY;
}

// Once the program runs its loop: an account on the fixture's server whose
// password prompt runs out of memory, and a check of it. The profile has no
// account yet, so the program opens its Settings first: they are cancelled.
VOID CALLBACK StartTheCheck(HWND, UINT, UINT_PTR id, DWORD)
{
    if (SettingsDialogWindow() != nullptr) {
        PostMessageA(SettingsDialogWindow(), WM_COMMAND, IDCANCEL, 0);
        return;
    }
    KillTimer(nullptr, id);
    SessionSeams seams = *CurrentSessionSeams();
    seams.askPassword = PasswordOutOfMemory;
    SetSessionSeams(&seams);
    Account* account = nullptr;
    if (AddAccount("One", &account) != ST_OK)
        return;
    SetOwnedText(&account->ChkServer, "127.0.0.1");
    SetOwnedText(&account->ChkLogin, g_user.c_str());
    account->ChkPswdType = 2;
    account->ChkPort = g_pop3Port;
    account->ChkTmout = 30;
    Reschedule(SCHED_QUEUE_ALL);
}

// Ends a loop that nothing else ends, so that a fault fails instead of hanging.
struct Watch {
    HANDLE done;
    DWORD uiThread;
};

DWORD WINAPI Watchdog(void* parameter)
{
    const Watch* watch = static_cast<const Watch*>(parameter);
    if (WaitForSingleObject(watch->done, 60000) == WAIT_TIMEOUT)
        PostThreadMessageA(watch->uiThread, WM_QUIT, 0, 0);
    return 0;
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The check thread reports "No memory." and asks for the shutdown; the
// user-interface thread carries it out, once, and its message loop ends.
TEST(ShellStart, OutOfMemoryOnTheCheckThreadShutsDownOnTheUserInterfaceThread)
{
    MailServers servers;
    std::string error;
    if (!MailFixtureLoad(&servers, &error))
        GTEST_SKIP() << error;
    g_user = MailFixtureNewUser(servers, "shellmem", "pw7");
    ASSERT_FALSE(g_user.empty());
    g_pop3Port = servers.pop3Port;

    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const std::string base = std::string(temp) + "pw-shell-start-" + std::to_string(GetCurrentProcessId());
    const std::string profile = base + ".pwpf";
    const std::string trace = base + ".trace";
    DeleteFileA(profile.c_str());
    DeleteFileA(trace.c_str());
    SetEnvironmentVariableA("PIGEONWATCH_TRACE", trace.c_str());
    SetMessageBoxHook(RecordMessage);

    const DWORD uiThread = GetCurrentThreadId();
    Watch watch{CreateEventA(nullptr, TRUE, FALSE, nullptr), uiThread};
    HANDLE watchdog = CreateThread(nullptr, 0, Watchdog, &watch, 0, nullptr);
    SetTimer(nullptr, 0, 100, StartTheCheck);
    const int code = RunPigeonwatch(GetModuleHandleA(nullptr), ("/profile:" + profile).c_str());
    SetEvent(watch.done);
    WaitForSingleObject(watchdog, INFINITE);
    CloseHandle(watchdog);
    CloseHandle(watch.done);
    SetMessageBoxHook(nullptr);
    SetEnvironmentVariableA("PIGEONWATCH_TRACE", nullptr);

    std::stringstream lines;
    lines << std::ifstream(trace, std::ios::binary).rdbuf();
    const std::string log = lines.str();
    EXPECT_EQ(code, 0);
    ASSERT_NE(g_passwordThread, 0u) << log;
    EXPECT_NE(g_passwordThread, uiThread);
    EXPECT_EQ(Count(log, "shutdown (thread"), 1u) << log;
    EXPECT_NE(log.find("shutdown (thread " + std::to_string(uiThread) + ")"), std::string::npos) << log;
    bool reported = false;
    for (const Shown& shown : g_shown) {
        if (shown.text == "No memory.") {
            EXPECT_FALSE(reported) << "reported twice";
            EXPECT_EQ(shown.thread, g_passwordThread);
            reported = true;
        }
    }
    EXPECT_TRUE(reported);
    DeleteFileA(profile.c_str());
    DeleteFileA(trace.c_str());
}

}  // namespace
