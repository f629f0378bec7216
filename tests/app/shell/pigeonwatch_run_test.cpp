// pigeonwatch_run_test.cpp: Pigeonwatch.exe started as a user starts it,
// with a profile file, against the shared Dovecot server: the first check,
// the notification window, a second instance, UM_QUIT and the profile file it
// leaves; a profile without a configured account; a new user who sets up an
// account in the Settings dialog; Skip and Cancel in the progress window; a
// quit request as a run ends; a server certificate put to the user.
//
// The program runs as its own process in the same Wine prefix; this test finds
// its windows by class and title and reads the event lines it writes to the
// file named by PIGEONWATCH_TRACE.
#include "support/dialog_driver.h"
#include "support/mail_fixture.h"
#include "support/program_run.h"
#include "support/silent_listener.h"
#include "support/test_files.h"
#include "support/window_waits.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kNotifyText = 11401;
constexpr int kNotifyIgnore = 5;
constexpr int kProgressTitle = 1709;
constexpr int kProgressStatus = 1711;
constexpr int kProgressSkip = 3;
// The Settings dialog's controls.
constexpr int kSettingsOk = 1549;
constexpr int kAccountList = 1031;
constexpr int kNewAccount = 1517;
constexpr int kAccountName = 1330;
constexpr int kIncomingServer = 1310;
constexpr int kIncomingAdvanced = 1530;
constexpr int kIncomingLogin = 1313;
constexpr int kIncomingPassword = 1314;
constexpr int kCheckEvery = 1315;
constexpr int kServerPort = 11911;
constexpr int kFontSample = 1702;
constexpr int kStartOnLogon = 1104;
constexpr int kNotificationMessage = 1201;
constexpr int kNoDialUp = 1204;
constexpr int kAutoDial = 1206;
constexpr int kSocks5 = 1208;
constexpr int kProxy = 1776;
constexpr int kProxyPort = 1762;
// The certificate prompt's controls.
constexpr int kCertificateReason = 11783;
constexpr int kCertificateAccount = 11781;

std::string ProgramPath()
{
    return MailFixtureWindowsPath(PW_PIGEONWATCH_EXE);
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class PigeonwatchRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        if (!MailFixtureLoad(&servers, &error))
            GTEST_SKIP() << error;
        ASSERT_EQ(FindWindowA("Pigeonwatch", "Pigeonwatch"), nullptr) << "a Pigeonwatch is already running";
    }
    MailServers servers;
};

std::string Message(int n)
{
    return "From: Alice <alice@example.com>\r\nTo: bob@example.com\r\nSubject: Test " +
           std::to_string(n) + "\r\nDate: Fri, 11 Dec 2026 10:00:00 +0000\r\n\r\nBody " +
           std::to_string(n) + "\r\n";
}

TEST_F(PigeonwatchRun, FirstCheckNotifiesSecondInstancePokesQuitSavesTheMessageStates)
{
    const std::string user = MailFixtureNewUser(servers, "shell", "pw1");
    ASSERT_FALSE(user.empty());
    for (int i = 1; i <= 3; ++i)
        ASSERT_FALSE(MailFixturePutMessage(servers, user, Message(i)).empty());

    ProgramRun run("notify", ProgramPath());
    run.WriteProfile(ProfileText("\"NewMailVisual\"=dword:00000002\r\n\"Check On Start\"=hex:01\r\n",
                                 {{"Work", servers.pop3Port, user, "pw1"}}));
    run.StartFirst();
    HWND main = WaitForWindow("Pigeonwatch", "Pigeonwatch", 20000);
    ASSERT_NE(main, nullptr) << run.Trace();
    EXPECT_FALSE(IsWindowVisible(main));

    HWND notify = WaitForWindow(nullptr, "New mail notification", 30000);
    ASSERT_NE(notify, nullptr) << run.Trace();
    // The window is made first, its text set right after.
    EXPECT_TRUE(PumpUntil([&] { return ItemText(notify, kNotifyText) == "You have 3 new message(s)."; }, 5000))
        << ItemText(notify, kNotifyText);
    EXPECT_NE(run.Trace().find("tip Pigeonwatch: 3 new and 0 old messages"), std::string::npos);

    // A second start pokes the first one (its tray menu opens) and exits with 1.
    PROCESS_INFORMATION second = run.Start();
    ASSERT_EQ(WaitForSingleObject(second.hProcess, 20000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(second.hProcess, &code);
    CloseHandle(second.hProcess);
    EXPECT_EQ(code, 1u);
    EXPECT_TRUE(run.WaitTrace("tray menu", 5000)) << run.Trace();
    DWORD_PTR ignored;
    SendMessageTimeoutA(main, WM_CANCELMODE, 0, 0, SMTO_ABORTIFHUNG, 2000, &ignored);

    // "&Ignore" marks the messages read; UM_QUIT then writes them to the profile.
    PostMessageA(notify, WM_COMMAND, kNotifyIgnore, 0);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(notify); }, 5000));
    Quit(main);
    EXPECT_EQ(run.WaitExit(20000), 0u) << run.Trace();
    const std::string saved = ReadWholeFile(run.profile);
    EXPECT_NE(saved.find("\\Pigeonwatch\\Work\\MsgBox]"), std::string::npos) << saved;
    EXPECT_EQ(Count(saved, " 2 ;En=;"), 3u) << saved;  // three entries, state read
    EXPECT_EQ(Count(saved, ";Sj=;Test "), 3u) << saved;
}

TEST_F(PigeonwatchRun, WithoutAConfiguredAccountStartUpOpensSettingsAndArmsNoTimer)
{
    ProgramRun run("nosettings", ProgramPath());
    run.WriteProfile(ProfileText("", {{"Empty", 110, "", ""}}));
    run.StartFirst();
    EXPECT_TRUE(run.WaitTrace("settings-dialog at start", 20000)) << run.Trace();
    HWND main = WaitForWindow("Pigeonwatch", "Pigeonwatch", 10000);
    ASSERT_NE(main, nullptr);
    // The Settings dialog, left with "&Cancel".
    HWND settings = WaitForVisibleWindow("#32770", "Settings: test", 10000);
    ASSERT_NE(settings, nullptr);
    PostMessageA(settings, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(run.WaitTrace("started", 10000)) << run.Trace();
    // Start-up arms the timers before it says "started"; the first tick of
    // the clock, a second later, would queue scheduled accounts.
    EXPECT_TRUE(run.WaitTrace("clock tick", 10000)) << run.Trace();
    Quit(main);
    EXPECT_EQ(run.WaitExit(20000), 0u);
    const std::string trace = run.Trace();
    EXPECT_EQ(trace.find("armed"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("check run begins"), std::string::npos) << trace;
}

// A new user: the program starts on a new profile and opens its Settings;
// the user adds an account there, and the program checks it when asked from
// the tray. The profile keeps the password scrambled.
TEST_F(PigeonwatchRun, ANewUserAddsAnAccountInTheSettingsAndTheProgramChecksIt)
{
    const std::string user = MailFixtureNewUser(servers, "newuser", "Pw-77");
    ASSERT_FALSE(user.empty());
    for (int i = 1; i <= 2; ++i)
        ASSERT_FALSE(MailFixturePutMessage(servers, user, Message(i)).empty());

    ProgramRun run("newuser", ProgramPath());  // the profile file does not exist yet
    run.StartFirst();
    HWND settings = WaitForVisibleWindow("#32770", "Settings: test", 20000);
    ASSERT_NE(settings, nullptr) << run.Trace();
    HWND accounts = FindChildDialog(settings, kAccountList);
    HWND common = FindChildDialog(settings, kFontSample);
    ASSERT_NE(accounts, nullptr);
    ASSERT_NE(common, nullptr);
    // Only the default profile starts with Windows, not one named on the
    // command line.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(common, kStartOnLogon)));

    Press(accounts, kNewAccount);
    SetText(accounts, kAccountName, "Work");
    SetText(accounts, kIncomingServer, "127.0.0.1");
    SetText(accounts, kIncomingLogin, user.c_str());
    SetText(accounts, kIncomingPassword, "Pw-77");
    SetText(accounts, kCheckEvery, "1");
    // The server's port, in the incoming server dialog.
    PostMessageA(accounts, WM_COMMAND, kIncomingAdvanced, 0);
    HWND incoming = WaitForVisibleWindow("#32770", "Incoming mail server", 10000);
    ASSERT_NE(incoming, nullptr);
    SetText(incoming, kServerPort, std::to_string(servers.pop3Port).c_str());
    PostMessageA(incoming, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(incoming); }, 10000));
    Press(common, kNotificationMessage);

    PostMessageA(settings, WM_COMMAND, kSettingsOk, 0);
    HWND question = WaitForVisibleWindow("#32770", "Confirmation", 10000);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(ItemText(question, 0xFFFF), "Do you want save account \"Work\"?");
    PostMessageA(question, WM_COMMAND, IDYES, 0);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(settings); }, 10000));

    // The tray menu's "&Check mail", "All &Included", chosen with the keys.
    HWND main = FindWindowA("Pigeonwatch", "Pigeonwatch");
    ASSERT_NE(main, nullptr);
    PostMessageA(main, WM_COMMAND, 0, WM_RBUTTONDOWN);
    ASSERT_NE(WaitForVisibleWindow("#32768", nullptr, 10000), nullptr) << run.Trace();
    PostMessageA(main, WM_KEYDOWN, 'C', 0);
    PostMessageA(main, WM_KEYDOWN, 'I', 0);
    EXPECT_TRUE(run.WaitTrace("check run ends: 2 new", 30000)) << run.Trace();
    EXPECT_NE(run.Trace().find("account Work: No errors"), std::string::npos) << run.Trace();
    EXPECT_NE(run.Trace().find("tip Pigeonwatch: 2 new and 0 old messages"), std::string::npos) << run.Trace();

    Quit(main);
    EXPECT_EQ(run.WaitExit(20000), 0u) << run.Trace();
    const std::string saved = ReadWholeFile(run.profile);
    EXPECT_NE(saved.find("[HKEY_CURRENT_USER\\Software\\Brindor\\Pigeonwatch\\Work]"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"ChkLogin\"=\"" + user + "\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"ChkPswd\"=hex:" + Scrambled("Pw-77")), std::string::npos) << saved;
    EXPECT_EQ(saved.find("Pw-77"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"ChkTime\"=dword:00000001"), std::string::npos) << saved;
}

// The Connection page, opened from the tray's "&Settings...": "Auto dial"
// without an entry (Wine's remote access library has none) is refused, and
// the dialog shows that page; the SOCKS 5 proxy set there then carries the
// next check through the Dante proxy and is kept in the profile.
TEST_F(PigeonwatchRun, TheConnectionPageRefusesAutoDialWithoutAnEntryAndItsProxyCarriesTheCheck)
{
    const std::string user = MailFixtureNewUser(servers, "proxied", "pw3");
    ASSERT_FALSE(user.empty());
    ASSERT_FALSE(MailFixturePutMessage(servers, user, Message(1)).empty());

    ProgramRun run("proxy", ProgramPath());
    run.WriteProfile(ProfileText("", {{"Work", servers.pop3Port, user, "pw3"}}));
    run.StartFirst();
    HWND main = WaitForWindow("Pigeonwatch", "Pigeonwatch", 20000);
    ASSERT_NE(main, nullptr) << run.Trace();
    ASSERT_TRUE(run.WaitTrace("started", 20000)) << run.Trace();

    PostMessageA(main, WM_COMMAND, 0, WM_RBUTTONDOWN);
    ASSERT_NE(WaitForVisibleWindow("#32768", nullptr, 10000), nullptr) << run.Trace();
    PostMessageA(main, WM_KEYDOWN, 'S', 0);
    HWND settings = WaitForVisibleWindow("#32770", "Settings: test", 20000);
    ASSERT_NE(settings, nullptr) << run.Trace();
    HWND connection = FindChildDialog(settings, kAutoDial);
    HWND tabs = FindWindowExA(settings, nullptr, "SysTabControl32", nullptr);
    ASSERT_NE(connection, nullptr);
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 0);
    EXPECT_FALSE(IsWindowVisible(connection));

    // "Auto dial" chosen (the page is not shown yet), then "&OK".
    SendMessageA(GetDlgItem(connection, kNoDialUp), BM_SETCHECK, BST_UNCHECKED, 0);
    SendMessageA(GetDlgItem(connection, kAutoDial), BM_SETCHECK, BST_CHECKED, 0);
    PostMessageA(connection, WM_COMMAND, MAKEWPARAM(kAutoDial, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(connection, kAutoDial)));
    PostMessageA(settings, WM_COMMAND, kSettingsOk, 0);
    HWND refusal = WaitForVisibleWindow("#32770", "Pigeonwatch", 10000);
    ASSERT_NE(refusal, nullptr) << run.Trace();
    EXPECT_EQ(ItemText(refusal, 0xFFFF), "Not valid Dial-UP entry");
    PostMessageA(refusal, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(connection) != FALSE; }, 10000));
    EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 1);
    EXPECT_TRUE(IsWindow(settings));

    Press(connection, kNoDialUp);
    Press(connection, kSocks5);
    SetText(connection, kProxy, "127.0.0.1");
    SetText(connection, kProxyPort, std::to_string(servers.socksPort).c_str());
    PostMessageA(settings, WM_COMMAND, kSettingsOk, 0);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(settings); }, 10000)) << run.Trace();

    const std::string before = MailFixtureLogLines(servers.socksLogFile, "");
    PostMessageA(main, WM_COMMAND, 0, WM_RBUTTONDOWN);
    ASSERT_NE(WaitForVisibleWindow("#32768", nullptr, 10000), nullptr) << run.Trace();
    PostMessageA(main, WM_KEYDOWN, 'C', 0);
    PostMessageA(main, WM_KEYDOWN, 'I', 0);
    EXPECT_TRUE(run.WaitTrace("check run ends: 1 new", 30000)) << run.Trace();
    EXPECT_NE(run.Trace().find("account Work: No errors"), std::string::npos) << run.Trace();
    const std::string after = MailFixtureLogLines(servers.socksLogFile, "");
    ASSERT_GT(after.size(), before.size());
    const std::string added = after.substr(before.size());
    EXPECT_NE(added.find("pass(2): tcp/connect"), std::string::npos) << added;
    EXPECT_NE(added.find(" 127.0.0.1." + std::to_string(servers.pop3Port)), std::string::npos) << added;

    Quit(main);
    EXPECT_EQ(run.WaitExit(20000), 0u) << run.Trace();
    const std::string saved = ReadWholeFile(run.profile);
    char param[64];
    snprintf(param, sizeof param, "\"ProxySocksParam\"=dword:%08x", 0x05000000u | servers.socksPort);
    EXPECT_NE(saved.find(param), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"ProxySocksServer\"=\"127.0.0.1\""), std::string::npos) << saved;
}

// UM_QUIT (the installer's and the uninstall's request) ends the program
// whatever menu or modal window it has open: the tray menu (which a second
// start opens), the About box chosen from it, the Settings dialog that a
// profile without a configured account opens at start. The profile is
// written back each time.
TEST_F(PigeonwatchRun, QuitEndsTheProgramWithAMenuOrAModalWindowOpen)
{
    struct Case {
        const char* open;
        bool configured;     // the account has a server and a login
        const char* key;     // chosen in the tray menu, or 0
        const char* windowClass;
        const char* title;
    } cases[] = {
        {"tray menu", true, nullptr, "#32768", nullptr},
        {"About box", true, "A", "#32770", "About Pigeonwatch"},
        {"Settings dialog", false, nullptr, "#32770", "Settings: test"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.open);
        ProgramRun run("quit", ProgramPath());
        run.WriteProfile(ProfileText("", {{"Home", 1, c.configured ? "ann" : "", "pw"}}));
        run.StartFirst();
        HWND main = WaitForWindow("Pigeonwatch", "Pigeonwatch", 20000);
        ASSERT_NE(main, nullptr) << run.Trace();
        if (c.configured) {
            ASSERT_TRUE(run.WaitTrace("started", 20000)) << run.Trace();
            PROCESS_INFORMATION second = run.Start();
            EXPECT_EQ(WaitForSingleObject(second.hProcess, 20000), WAIT_OBJECT_0);
            CloseHandle(second.hProcess);
            ASSERT_NE(WaitForVisibleWindow("#32768", nullptr, 10000), nullptr) << run.Trace();
            if (c.key != nullptr)
                PostMessageA(main, WM_KEYDOWN, c.key[0], 0);
        }
        ASSERT_NE(WaitForVisibleWindow(c.windowClass, c.title, 20000), nullptr) << run.Trace();
        Quit(main);
        EXPECT_EQ(run.WaitExit(20000), 0u) << run.Trace();
        EXPECT_NE(ReadWholeFile(run.profile).find("\\Pigeonwatch\\Home]"), std::string::npos);
    }
}

// A server certificate that fails its check: the check at start fails with
// the reason and asks nothing; the user's own check from the tray asks on
// the check thread, and "Trust this certificate" lets it go on and keeps the
// certificate's thumbprint in the account, so that the profile brings it
// back and the next start's check passes without asking.
TEST_F(PigeonwatchRun, ACertificateIsPutToTheUserOnlyInTheUsersOwnCheckAndItsTrustIsKept)
{
    MailTlsServers tls;
    std::string error;
    ASSERT_TRUE(MailFixtureLoadTls(&tls, &error)) << error;
    const std::string user = MailFixtureNewUser(servers, "shellcert", "pw5");
    ASSERT_FALSE(user.empty());
    ASSERT_FALSE(MailFixturePutMessage(servers, user, Message(1)).empty());
    std::string profile = ProfileText("\"Check On Start\"=hex:01\r\n\"NewMailVisual\"=dword:00000000\r\n",
                                      {{"Work", tls.untrusted.tls, user, "pw5"}});
    const std::string server = "\"ChkServer\"=\"127.0.0.1\"\r\n";
    profile.replace(profile.find(server), server.size(),
                    "\"ChkServer\"=\"" + tls.host + "\"\r\n\"ChkSecurity\"=dword:00000002\r\n");

    ProgramRun run("certificate", ProgramPath());
    run.WriteProfile(profile);
    run.StartFirst();
    EXPECT_TRUE(run.WaitTrace("account Work: certificate not trusted", 30000)) << run.Trace();
    HWND main = WaitForWindow("Pigeonwatch", "Pigeonwatch", 10000);
    ASSERT_NE(main, nullptr);

    // The tray menu's "&Check mail", "All &Included".
    PostMessageA(main, WM_COMMAND, 0, WM_RBUTTONDOWN);
    ASSERT_NE(WaitForVisibleWindow("#32768", nullptr, 10000), nullptr) << run.Trace();
    PostMessageA(main, WM_KEYDOWN, 'C', 0);
    PostMessageA(main, WM_KEYDOWN, 'I', 0);
    HWND prompt = WaitForVisibleWindow("#32770", "Pigeonwatch: Server Certificate", 30000);
    ASSERT_NE(prompt, nullptr) << run.Trace();
    EXPECT_NE(ItemText(prompt, kCertificateReason).find("certificate not trusted"), std::string::npos);
    EXPECT_EQ(ItemText(prompt, kCertificateAccount), "Work");
    EXPECT_EQ(Count(run.Trace(), "certificate prompt for Work"), 1u) << "asked once: not at start";
    PostMessageA(prompt, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(run.WaitTrace("account Work: No errors", 30000)) << run.Trace();
    Quit(main);
    EXPECT_EQ(run.WaitExit(20000), 0u) << run.Trace();
    const std::string thumbprint = MailFixtureTlsThumbprint(tls, "untrusted");
    ASSERT_EQ(thumbprint.size(), 64u);
    const std::string saved = ReadWholeFile(run.profile);
    EXPECT_NE(saved.find("\"ChkTrustedCert\"=\"" + thumbprint + "\""), std::string::npos) << saved;

    ProgramRun again("certificate2", ProgramPath());
    again.WriteProfile(saved);
    again.StartFirst();
    EXPECT_TRUE(again.WaitTrace("account Work: No errors", 30000)) << again.Trace();
    main = WaitForWindow("Pigeonwatch", "Pigeonwatch", 10000);
    ASSERT_NE(main, nullptr);
    Quit(main);
    EXPECT_EQ(again.WaitExit(20000), 0u) << again.Trace();
    EXPECT_EQ(again.Trace().find("certificate prompt"), std::string::npos) << again.Trace();
}

// A quit request from another program that comes while the run ends: the
// user-interface thread is then busy with a call of the check thread (the
// tray's update, which lets sent messages in), and the shutdown must not wait
// there for the check thread, which waits for that call.
TEST_F(PigeonwatchRun, QuitAsTheRunEndsEndsTheProgram)
{
    const std::string user = MailFixtureNewUser(servers, "quitend", "pw6");
    ASSERT_FALSE(user.empty());
    ASSERT_FALSE(MailFixturePutMessage(servers, user, Message(1)).empty());
    for (int i = 0; i < 3; ++i) {
        ProgramRun run("quitend" + std::to_string(i), ProgramPath());
        run.WriteProfile(ProfileText("\"Check On Start\"=hex:01\r\n\"NewMailVisual\"=dword:00000000\r\n",
                                     {{"Work", servers.pop3Port, user, "pw6"}}));
        run.StartFirst();
        ASSERT_TRUE(run.WaitTrace("account Work: No errors", 30000)) << run.Trace();
        HWND main = FindWindowA("Pigeonwatch", "Pigeonwatch");
        ASSERT_NE(main, nullptr);
        Quit(main);
        EXPECT_EQ(run.WaitExit(20000), 0u) << run.Trace();
    }
}

// A POP3 server that accepts connections and never says a word.
struct SilentServer {
    SOCKET listener = INVALID_SOCKET;
    uint16_t port = 0;
    SilentServer()
    {
        WSADATA data;
        WSAStartup(MAKEWORD(1, 1), &data);
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = inet_addr("127.0.0.1");
        bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listener, 8);
        int len = sizeof a;
        getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~SilentServer() { closesocket(listener); }
};

TEST_F(PigeonwatchRun, ProgressWindowSkipEndsTheAccountAndCancelEndsTheRun)
{
    const std::string user = MailFixtureNewUser(servers, "shellskip", "pw2");
    ASSERT_FALSE(user.empty());
    ASSERT_FALSE(MailFixturePutMessage(servers, user, Message(1)).empty());
    // Two POP3 servers that accept connections and never say a word.
    SilentListener silentA(SilentListener::kNeverAnswers), silentB(SilentListener::kNeverAnswers);
    ASSERT_TRUE(silentA.Ready() && silentB.Ready());

    ProgramRun run("progress", ProgramPath());
    run.WriteProfile(ProfileText(
        "\"Check On Start\"=hex:01\r\n\"ShowProgressWindow\"=hex:01\r\n\"NewMailVisual\"=dword:00000000\r\n",
        {{"A", silentA.Port(), "a", "x"}, {"B", silentB.Port(), "b", "x"}, {"C", servers.pop3Port, user, "pw2"}},
        120));
    run.StartFirst();
    HWND progress = WaitForWindow(nullptr, "Check Mail Progress...", 20000);
    ASSERT_NE(progress, nullptr) << run.Trace();
    HWND main = FindWindowA("Pigeonwatch", "Pigeonwatch");

    // Each account: its name in the first line, then "Connected" in the
    // second while the session waits for the greeting.
    auto waitConnected = [&](const char* title) {
        return PumpUntil(
            [&] { return ItemText(progress, kProgressTitle) == title && ItemText(progress, kProgressStatus) == "Connected"; },
            10000);
    };
    ASSERT_TRUE(waitConnected("A")) << ItemText(progress, kProgressTitle) << " / " << ItemText(progress, kProgressStatus);
    PostMessageA(progress, WM_COMMAND, kProgressSkip, 0);
    ASSERT_TRUE(waitConnected("B")) << ItemText(progress, kProgressTitle) << " / " << ItemText(progress, kProgressStatus);
    PostMessageA(progress, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(run.WaitTrace("check run ends", 20000)) << run.Trace();
    EXPECT_FALSE(IsWindow(progress));
    Quit(main);
    EXPECT_EQ(run.WaitExit(20000), 0u);
    const std::string trace = run.Trace();
    EXPECT_NE(trace.find("account A: Operation canceled"), std::string::npos) << trace;
    EXPECT_NE(trace.find("account B: Operation canceled"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("account C:"), std::string::npos) << trace;  // the run ended before C
    // The cancelled run re-armed the interval timers of all three accounts.
    const size_t runStart = trace.find("check run begins");
    ASSERT_NE(runStart, std::string::npos);
    EXPECT_EQ(Count(trace.substr(runStart), "armed"), 3u) << trace;
}

// Quitting while the check thread shows the password prompt: the program
// ends the prompt, waits for the check thread, and only then closes the
// profile, which keeps the account and the messages of the checked account.
TEST_F(PigeonwatchRun, QuitDuringThePasswordPromptWaitsForTheCheckThread)
{
    const std::string user = MailFixtureNewUser(servers, "shellask", "pw3");
    ASSERT_FALSE(user.empty());
    ASSERT_FALSE(MailFixturePutMessage(servers, user, Message(1)).empty());

    ProgramRun run("prompt", ProgramPath());
    TestAccountSpec asked{"Zed", servers.pop3Port, user, "", 2};
    run.WriteProfile(ProfileText("\"Check On Start\"=hex:01\r\n\"NewMailVisual\"=dword:00000000\r\n",
                                 {{"Alpha", servers.pop3Port, user, "pw3"}, asked}));
    run.StartFirst();
    HWND prompt = WaitForWindow(nullptr, "Pigeonwatch Password Prompt", 30000);
    ASSERT_NE(prompt, nullptr) << run.Trace();
    HWND main = FindWindowA("Pigeonwatch", "Pigeonwatch");
    ASSERT_NE(main, nullptr);
    Quit(main);
    EXPECT_EQ(run.WaitExit(20000), 0u) << run.Trace();
    const std::string trace = run.Trace();
    EXPECT_NE(trace.find("account Zed: Operation canceled"), std::string::npos) << trace;
    const std::string saved = ReadWholeFile(run.profile);
    EXPECT_NE(saved.find("\\Pigeonwatch\\Zed]"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\\Pigeonwatch\\Alpha\\MsgBox]"), std::string::npos) << saved;
    EXPECT_EQ(Count(saved, ";Sj=;Test 1;"), 1u) << saved;
}

// New mail with "start the mail client" as the announcement and a client
// that does not exist: the user is told, and the result window opens instead.
TEST_F(PigeonwatchRun, MissingMailClientIsReportedAndTheResultWindowOpensInstead)
{
    const std::string user = MailFixtureNewUser(servers, "shellclient", "pw4");
    ASSERT_FALSE(user.empty());
    ASSERT_FALSE(MailFixturePutMessage(servers, user, Message(1)).empty());

    ProgramRun run("client", ProgramPath());
    const std::string client = run.dir + "\\no-such-client.exe";
    std::string escaped;  // backslashes are doubled in the dump
    for (char c : client)
        escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    run.WriteProfile(ProfileText("\"Check On Start\"=hex:01\r\n\"NewMailVisual\"=dword:00000003\r\n"
                                 "\"MailReader\"=\"" + escaped + "\"\r\n",
                                 {{"Work", servers.pop3Port, user, "pw4"}}));
    run.StartFirst();
    HWND box = WaitForVisibleWindow("#32770", "Pigeonwatch", 30000);
    ASSERT_NE(box, nullptr) << run.Trace();
    EXPECT_EQ(ItemText(box, 0xFFFF), "Mail client not found\n(" + client + ")");
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(run.WaitTrace("result window opened", 20000)) << run.Trace();
    HWND result = WaitForVisibleWindow("#32770", "Mail Box: Work", 10000);
    ASSERT_NE(result, nullptr) << run.Trace();
    PostMessageA(result, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(run.WaitTrace("result window closed", 10000)) << run.Trace();
    HWND main = FindWindowA("Pigeonwatch", "Pigeonwatch");
    ASSERT_NE(main, nullptr);
    Quit(main);
    EXPECT_EQ(run.WaitExit(20000), 0u) << run.Trace();
    EXPECT_EQ(run.Trace().find("notification"), std::string::npos);
}

}  // namespace
