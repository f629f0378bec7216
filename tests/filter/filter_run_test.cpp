// filter_run_test.cpp: Pigeonwatch.exe with pwfilter.dll beside it, started
// as a user starts it, checking the shared Dovecot server with rules from its
// profile: what each action does to the server, the list and the
// announcement; and the same program without the library, unfiltered.
#include "support/dialog_driver.h"
#include "support/mail_fixture.h"
#include "support/program_run.h"
#include "support/test_files.h"
#include "support/window_waits.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

std::string ProgramPath()
{
    return MailFixtureWindowsPath(PW_PIGEONWATCH_EXE);
}

class FilterRun : public ::testing::Test {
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

std::string Message(const std::string& subject)
{
    return "From: Alice <alice@example.com>\r\nTo: bob@example.com\r\nSubject: " + subject +
           "\r\nDate: Fri, 11 Dec 2026 10:00:00 +0000\r\n\r\nBody of " + subject + "\r\n";
}

// A rule key of the profile: its values as dump lines.
std::string RuleSection(const std::string& account, const std::vector<std::string>& rules, uint32_t defaultAction)
{
    std::string text = "[HKEY_CURRENT_USER\\Software\\Brindor\\Pigeonwatch\\" + account + "\\Filters]\r\n";
    for (size_t i = 0; i < rules.size(); ++i) {
        char name[8];
        snprintf(name, sizeof name, "%03u", unsigned(i));
        text += "\"" + std::string(name) + "\"=\"" + rules[i] + "\"\r\n";
    }
    char line[64];
    snprintf(line, sizeof line, "\"All\"=dword:%08x\r\n\r\n", unsigned(defaultAction));
    return text + line;
}

// A path as a text value of the dump (backslashes doubled).
std::string DumpText(const std::string& path)
{
    std::string escaped;
    for (char c : path)
        escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return escaped;
}

// The stored entry line of the message list whose subject is subject.
std::string ListedEntry(const std::string& profile, const std::string& subject)
{
    size_t at = profile.find(";Sj=;" + subject + ";");
    if (at == std::string::npos)
        return "";
    size_t start = profile.rfind('\n', at);
    size_t end = profile.find('\n', at);
    return profile.substr(start + 1, end - start - 1);
}

bool ServerHolds(const MailServers& servers, const std::string& user, int count)
{
    // The server carries out the deletions after the QUIT, whose reply the
    // program does not wait for.
    return PumpUntil([&] { return MailFixtureCountMessages(servers, user) == count; }, 10000);
}

// Runs a profile until its first check has ended; returns the trace and the
// profile file the program left when it quit.
void CheckOnce(ProgramRun& run, std::string* trace, std::string* profile)
{
    run.StartFirst();
    HWND main = WaitForWindow("Pigeonwatch", "Pigeonwatch", 20000);
    ASSERT_NE(main, nullptr) << run.Trace();
    ASSERT_TRUE(run.WaitTrace("check run ends", 30000)) << run.Trace();
    Quit(main);
    EXPECT_EQ(run.WaitExit(20000), 0u) << run.Trace();
    *trace = run.Trace();
    *profile = ReadWholeFile(run.profile);
}

// Delete by a rule and by the set's default; "Do not notify": listed as
// unread, so that with "Notify only once" a run that found nothing else
// announces nothing (unread messages are announced again when it is off).
TEST_F(FilterRun, DeletedMessagesLeaveTheServerUnlistedAndIgnoredOnesAreNotAnnounced)
{
    const std::string user = MailFixtureNewUser(servers, "filterdel", "pw1");
    ASSERT_FALSE(user.empty());
    for (const char* subject : {"drop-me now", "unmatched", "quiet please"})
        ASSERT_FALSE(MailFixturePutMessage(servers, user, Message(subject)).empty());

    ProgramRun run("filterdel", ProgramPath());
    run.WriteProfile(ProfileText("\"NewMailVisual\"=dword:00000002\r\n\"Check On Start\"=hex:01\r\n"
                                 "\"NotifyOnlyOnce\"=hex:01\r\n",
                                 {{"Work", servers.pop3Port, user, "pw1"}}) +
                     RuleSection("Work", {"<3 1 1>:DROP-ME", "<3 3 40>:quiet"}, 0x01));
    std::string trace, profile;
    CheckOnce(run, &trace, &profile);
    EXPECT_NE(trace.find("filter plug-in loaded"), std::string::npos) << trace;
    EXPECT_NE(trace.find("check run ends: 0 new, 1 unread"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("notification"), std::string::npos) << trace;
    EXPECT_TRUE(ServerHolds(servers, user, 1));
    EXPECT_EQ(ListedEntry(profile, "drop-me now"), "") << profile;
    EXPECT_EQ(ListedEntry(profile, "unmatched"), "") << profile;
    const std::string quiet = ListedEntry(profile, "quiet please");
    EXPECT_NE(quiet.find(" 1 ;En=;"), std::string::npos) << "listed as unread: " << quiet;
}

// Save writes the message file, show reaches the main window during the
// check, and "No Action" shields a message from the default delete.
TEST_F(FilterRun, SavedShownAndShieldedMessagesStayOnTheServer)
{
    const std::string user = MailFixtureNewUser(servers, "filterkeep", "pw2");
    ASSERT_FALSE(user.empty());
    for (const char* subject : {"save-me", "show-me", "keep-me"})
        ASSERT_FALSE(MailFixturePutMessage(servers, user, Message(subject)).empty());

    TempFolder downloads;
    ProgramRun run("filterkeep", ProgramPath());
    run.WriteProfile(ProfileText("\"NewMailVisual\"=dword:00000000\r\n\"Check On Start\"=hex:01\r\n"
                                 "\"DwnRtDir\"=\"" + DumpText(downloads.Path()) + "\"\r\n",
                                 {{"Work", servers.pop3Port, user, "pw2"}}) +
                     RuleSection("Work", {"<3 1 10>:save-me", "<3 1 8>:show-me"}, 0x01) +
                     RuleSection("_GLB_SETTINGS_", {"<3 2 80000000>:-me!"}, 0));
    std::string trace, profile;
    CheckOnce(run, &trace, &profile);
    EXPECT_NE(trace.find("check run ends: 3 new"), std::string::npos) << trace;
    EXPECT_NE(trace.find("filtered message to show for Work"), std::string::npos) << trace;
    for (const char* subject : {"save-me", "show-me", "keep-me"})
        EXPECT_NE(ListedEntry(profile, subject).find(" 0 ;En=;"), std::string::npos) << subject << "\n" << profile;
    EXPECT_TRUE(ServerHolds(servers, user, 3));

    // The saved message, in the account's folder under the download root.
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((downloads.Path() + "Work\\*.eml").c_str(), &found);
    ASSERT_NE(find, INVALID_HANDLE_VALUE) << "no message file";
    const std::string file = downloads.Path() + "Work\\" + found.cFileName;
    EXPECT_FALSE(FindNextFileA(find, &found)) << "one message file only";
    FindClose(find);
    const std::string saved = ReadWholeFile(file);
    EXPECT_NE(saved.find("\r\nSubject: save-me\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\r\n\r\nBody of save-me\r\n"), std::string::npos) << saved;
    DeleteFileA(file.c_str());
    RemoveDirectoryA((downloads.Path() + "Work").c_str());
}

// The SOCKS 5 connections the proxy relayed to the submission service.
size_t ProxiedToSubmission(const MailServers& servers)
{
    const std::string lines = MailFixtureLogLines(servers.socksLogFile, std::to_string(servers.submissionPort));
    size_t count = 0;
    for (size_t at = lines.find("pass(2)"); at != std::string::npos; at = lines.find("pass(2)", at + 1))
        ++count;
    return count;
}

// "Return": the message goes back to its Return-Path with a "User unknown"
// report, sent by a send thread of its own over the account's SMTP server
// (the submission service, which relays it into the sender's mailbox),
// through the SOCKS 5 proxy of the program's settings.
TEST_F(FilterRun, AReturnedMessageGetsItsReportThroughTheAccountsSmtpServer)
{
    ASSERT_NE(servers.submissionPort, 0) << "the fixture has no submission service";
    const std::string user = MailFixtureNewUser(servers, "filterret", "pw4");
    const std::string returnTo = MailFixtureNewUser(servers, "filterbounce", "pw5");
    ASSERT_FALSE(user.empty() || returnTo.empty());
    ASSERT_FALSE(MailFixturePutMessage(servers, user,
                                       "Return-Path: <" + returnTo + "@sender.example>\r\n" + Message("return-me"))
                     .empty());

    ProgramRun run("filterret", ProgramPath());
    const size_t proxiedBefore = ProxiedToSubmission(servers);
    char proxy[96];
    snprintf(proxy, sizeof proxy, "\"ProxySocksParam\"=dword:%08x\r\n", 0x05000000u | servers.socksPort);
    run.WriteProfile(ProfileText("\"NewMailVisual\"=dword:00000000\r\n\"Check On Start\"=hex:01\r\n" +
                                     ProfileTextValue("ProxySocksServer", "127.0.0.1") + proxy,
                                 {{"Work", servers.pop3Port, user, "pw4"}}) +
                     ProfileSendingKey("Work", "bob@example.com", servers.submissionPort, user, "pw4") +
                     RuleSection("Work", {"<3 1 20>:return-me"}, 0));
    run.StartFirst();
    HWND main = WaitForWindow("Pigeonwatch", "Pigeonwatch", 20000);
    ASSERT_NE(main, nullptr) << run.Trace();
    ASSERT_TRUE(run.WaitTrace("check run ends", 30000)) << run.Trace();
    EXPECT_NE(run.Trace().find("user unknown report started: 0x0"), std::string::npos) << run.Trace();
    // The report's send runs on after the check; the program quits once it
    // has arrived.
    EXPECT_TRUE(PumpUntil([&] { return MailFixtureCountMessages(servers, returnTo) == 1; }, 30000));
    Quit(main);
    EXPECT_EQ(run.WaitExit(20000), 0u) << run.Trace();

    const std::vector<std::string> arrived = MailFixtureMessages(servers, returnTo);
    ASSERT_EQ(arrived.size(), 1u);
    const std::string& report = arrived[0];
    EXPECT_NE(report.find("\r\nSubject: Returned mail: User unknown\r\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\r\nTo: <" + returnTo + "@sender.example>\r\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\r\nFrom: Mail Delivery Subsystem <MAILER-DAEMON@example.com>\r\n"), std::string::npos)
        << report;
    EXPECT_NE(report.find("Content-Type: message/partial\r\n\r\nReturn-Path: <" + returnTo), std::string::npos)
        << report;
    EXPECT_NE(report.find("\r\nSubject: return-me\r\n"), std::string::npos) << report;
    // The message itself stays on the server: the rule only returns it.
    EXPECT_EQ(MailFixtureCountMessages(servers, user), 1);
    EXPECT_GT(ProxiedToSubmission(servers), proxiedBefore) << "the report did not go through the proxy";
}

// The program without its plug-in: it checks as before, and nothing is filtered.
TEST_F(FilterRun, WithoutThePluginNothingIsFiltered)
{
    const std::string user = MailFixtureNewUser(servers, "filternone", "pw3");
    ASSERT_FALSE(user.empty());
    ASSERT_FALSE(MailFixturePutMessage(servers, user, Message("drop-me")).empty());

    ProgramRun run("filternone", ProgramPath());
    run.program = run.dir + "\\Pigeonwatch.exe";
    ASSERT_TRUE(CopyFileA(ProgramPath().c_str(), run.program.c_str(), FALSE)) << GetLastError();
    run.WriteProfile(ProfileText("\"NewMailVisual\"=dword:00000000\r\n\"Check On Start\"=hex:01\r\n",
                                 {{"Work", servers.pop3Port, user, "pw3"}}) +
                     RuleSection("Work", {"<3 1 1>:drop-me"}, 0x01));
    std::string trace, profile;
    CheckOnce(run, &trace, &profile);
    EXPECT_NE(trace.find("filter plug-in not loaded"), std::string::npos) << trace;
    EXPECT_NE(trace.find("check run ends: 1 new"), std::string::npos) << trace;
    EXPECT_NE(ListedEntry(profile, "drop-me").find(" 0 ;En=;"), std::string::npos) << profile;
    EXPECT_EQ(MailFixtureCountMessages(servers, user), 1);
    // The rules stay in the profile, untouched, for when the plug-in is back.
    EXPECT_NE(profile.find("\"000\"=\"<3 1 1>:drop-me\""), std::string::npos) << profile;
}

}  // namespace
