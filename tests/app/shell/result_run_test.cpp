// result_run_test.cpp: the result window of Pigeonwatch.exe, started as a
// user starts it, against the shared Dovecot server: opened from the new-mail
// notification, its list of the server's messages, a message marked with the
// Delete key and gone from the server after "Chec&k MailBox", a message opened
// through the check thread into the preview window (and saved under the
// download root), the saved copy opened again without the server, and "Open
// First" fetching only the first lines; and "Return an ERROR", whose report
// goes to the sender through the account's SMTP server.
//
// The program is another process: its windows are found by class and title,
// texts read with WM_GETTEXT, list rows through memory in that process.
#include <winsock2.h>

#include "support/dialog_driver.h"
#include "support/mail_fixture.h"
#include "support/program_run.h"
#include "support/test_files.h"
#include "support/window_waits.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

namespace {

// The program's ids, as a user of its windows sees them.
constexpr int kNotifyResult = 1523;
constexpr int kList = 1030;
constexpr int kCheckButton = 1502;
constexpr int kOpen = 40017;
constexpr int kOpenFirst = 40036;
constexpr int kReturnError = 40045;
constexpr int kPreviewBody = 1304;
constexpr int kColumns = 5;
constexpr int kDeleteImage = 4;

std::string ProgramPath()
{
    return MailFixtureWindowsPath(PW_PIGEONWATCH_EXE);
}

std::string Message(const std::string& subject, const std::string& headers, const std::string& body)
{
    return Crlf("From: Carol <carol@example.com>\nTo: bob@example.com\nSubject: " + subject +
                "\nDate: Fri, 11 Dec 2026 10:00:00 +0000\n" + headers + "\n" + body);
}

int RowOf(HWND list, const std::string& subject)
{
    for (int row = 0; row < RemoteListCount(list); ++row) {
        if (RemoteListRow(list, row, kColumns)[2] == subject)
            return row;
    }
    return -1;
}

// The saved copy whose name holds the subject, under root\Work ("" if none).
std::string SavedCopy(const std::string& root, const std::string& pattern)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((root + "Work\\" + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return "";
    FindClose(search);
    return found.cFileName;
}

size_t Logins(const MailServers& servers, const std::string& user)
{
    const std::string lines = MailFixtureLogLines(servers.pop3LogFile, user);
    size_t n = 0;
    for (char c : lines)
        n += c == '\n';
    return n;
}

class ResultRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        if (!MailFixtureLoad(&servers, &error))
            GTEST_SKIP() << error;
        ASSERT_EQ(FindWindowA("Pigeonwatch", "Pigeonwatch"), nullptr) << "a Pigeonwatch is already running";
    }
    // Opens a message with a command of the list and returns its preview.
    HWND OpenWith(int command, HWND result, HWND list, const std::string& subject)
    {
        const int row = RowOf(list, subject);
        EXPECT_GE(row, 0) << subject;
        RemoteListSelect(list, row);
        PostMessageA(result, WM_COMMAND, command, 0);
        return WaitForVisibleWindow("#32770", ("Message preview: " + subject).c_str(), 30000);
    }
    void ClosePreview(HWND preview)
    {
        PostMessageA(preview, WM_COMMAND, IDCANCEL, 0);
        EXPECT_TRUE(PumpUntil([&] { return !IsWindow(preview); }, 10000));
    }
    // Starts the program and opens the result window from its new-mail
    // notification; null (the test failed) when either does not come.
    HWND StartAndOpenResult(ProgramRun& run)
    {
        run.StartFirst();
        HWND notify = WaitForWindow(nullptr, "New mail notification", 30000);
        if (notify == nullptr) {
            ADD_FAILURE() << "no notification\n" << run.Trace();
            return nullptr;
        }
        PostMessageA(notify, WM_COMMAND, kNotifyResult, 0);
        HWND result = WaitForVisibleWindow("#32770", "Mail Box: Work", 20000);
        if (result == nullptr)
            ADD_FAILURE() << "no result window\n" << run.Trace();
        return result;
    }
    MailServers servers;
    TempFolder root;
};

TEST_F(ResultRun, ListsDeletesOpensFromServerAndSavedCopyAndOpensFirstLines)
{
    const std::string user = MailFixtureNewUser(servers, "result", "pw9");
    ASSERT_FALSE(user.empty());
    const std::string alpha = MailFixturePutMessage(
        servers, user,
        Message("Alpha", "MIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\n"
                         "Content-Transfer-Encoding: quoted-printable\n",
                "Caf=C3=A9 at noon.\nSecond line.\n"));
    ASSERT_FALSE(alpha.empty());
    ASSERT_FALSE(MailFixturePutMessage(servers, user, Message("Beta", "", "Delete me.\n")).empty());
    ASSERT_FALSE(MailFixturePutMessage(servers, user,
                                       Message("Gamma", "", "line 1\nline 2\nline 3\nline 4\nline 5\nline 6\n"))
                     .empty());

    ProgramRun run("result", ProgramPath());
    run.WriteProfile(ProfileText("\"NewMailVisual\"=dword:00000002\r\n\"Check On Start\"=hex:01\r\n"
                                 "\"AskNLines\"=hex:00\r\n\"WholeMsg\"=hex:01\r\n\"ShowHdr\"=hex:00\r\n"
                                 "\"NLinesDwnLoad\"=dword:00000003\r\n" +
                                     ProfileTextValue("DwnRtDir", root.Path()),
                                 {{"Work", servers.pop3Port, user, "pw9"}}));
    // From the notification to the result window.
    HWND result = StartAndOpenResult(run);
    ASSERT_NE(result, nullptr);
    HWND list = GetDlgItem(result, kList);
    ASSERT_TRUE(PumpUntil([&] { return RemoteListCount(list) == 3; }, 10000)) << RemoteListCount(list);
    const std::vector<std::string> row = RemoteListRow(list, RowOf(list, "Alpha"), kColumns);
    EXPECT_EQ(row[0], "Carol <carol@example.com>");
    EXPECT_EQ(row[1], "bob@example.com");
    EXPECT_EQ(row[3].substr(row[3].size() - 2), "KB") << row[3];
    EXPECT_NE(row[4].find("2026"), std::string::npos) << row[4];

    // The Delete key marks "Beta"; the check deletes it on the server after
    // the question.
    const int beta = RowOf(list, "Beta");
    RemoteListSelect(list, beta);
    PostMessageA(list, WM_KEYDOWN, VK_DELETE, 0);
    ASSERT_TRUE(PumpUntil([&] { return RemoteListImage(list, beta) == kDeleteImage; }, 5000));
    PostMessageA(GetDlgItem(result, kCheckButton), BM_CLICK, 0, 0);
    HWND question = WaitForVisibleWindow("#32770", "Pigeonwatch", 10000);
    ASSERT_NE(question, nullptr) << run.Trace();
    EXPECT_EQ(ItemText(question, 0xFFFF), "Some messages will be deleted.\n Are you sure?");
    PostMessageA(question, WM_COMMAND, IDYES, 0);
    EXPECT_TRUE(PumpUntil([&] { return MailFixtureCountMessages(servers, user) == 2; }, 30000)) << run.Trace();
    EXPECT_TRUE(PumpUntil([&] { return RemoteListCount(list) == 2 && RowOf(list, "Beta") < 0; }, 20000));

    // "&Open" fetches "Alpha" whole through the check thread, shows its
    // decoded text and saves it.
    HWND preview = OpenWith(kOpen, result, list, "Alpha");
    ASSERT_NE(preview, nullptr) << run.Trace();
    const std::string shown = "Caf\xe9 at noon.\r\nSecond line.";
    EXPECT_NE(ItemText(preview, kPreviewBody).find(shown), std::string::npos) << ItemText(preview, kPreviewBody);
    ClosePreview(preview);
    EXPECT_FALSE(SavedCopy(root.Path(), "*-Alpha-*.eml").empty());

    // Gone from the server, it still opens: from the saved copy, without a
    // login.
    ASSERT_TRUE(MailFixtureRemoveMessage(servers, user, alpha));
    const size_t logins = Logins(servers, user);
    preview = OpenWith(kOpen, result, list, "Alpha");
    ASSERT_NE(preview, nullptr) << run.Trace();
    EXPECT_NE(ItemText(preview, kPreviewBody).find(shown), std::string::npos);
    EXPECT_EQ(Logins(servers, user), logins);
    ClosePreview(preview);

    // "Open First" fetches three lines of "Gamma" and saves them as a partial copy.
    preview = OpenWith(kOpenFirst, result, list, "Gamma");
    ASSERT_NE(preview, nullptr) << run.Trace();
    const std::string body = ItemText(preview, kPreviewBody);
    EXPECT_NE(body.find("line 3"), std::string::npos) << body;
    EXPECT_EQ(body.find("line 4"), std::string::npos) << body;
    ClosePreview(preview);
    EXPECT_FALSE(SavedCopy(root.Path(), "p*-Gamma-*.eml").empty());

    PostMessageA(result, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(run.WaitTrace("result window closed", 10000)) << run.Trace();
    HWND main = FindWindowA("Pigeonwatch", "Pigeonwatch");
    ASSERT_NE(main, nullptr);
    Quit(main);
    EXPECT_EQ(run.WaitExit(20000), 0u) << run.Trace();
}

// After its question, "Return an ERROR" sends the report behind the send
// progress dialog; the report arrives at the message's Return-Path.
TEST_F(ResultRun, ReturnAnErrorSendsTheReportToTheSender)
{
    ASSERT_NE(servers.submissionPort, 0) << "the fixture has no submission service";
    const std::string user = MailFixtureNewUser(servers, "resultret", "pw8");
    const std::string returnTo = MailFixtureNewUser(servers, "resultbounce", "pw7");
    ASSERT_FALSE(user.empty() || returnTo.empty());
    ASSERT_FALSE(MailFixturePutMessage(servers, user,
                                       Message("Offer", "Return-Path: <" + returnTo + "@sender.example>\n",
                                               "Buy now.\n"))
                     .empty());

    ProgramRun run("resultret", ProgramPath());
    run.WriteProfile(ProfileText("\"NewMailVisual\"=dword:00000002\r\n\"Check On Start\"=hex:01\r\n",
                                 {{"Work", servers.pop3Port, user, "pw8"}}) +
                     ProfileSendingKey("Work", "bob@example.com", servers.submissionPort, user, "pw8"));
    HWND result = StartAndOpenResult(run);
    ASSERT_NE(result, nullptr);
    HWND list = GetDlgItem(result, kList);
    ASSERT_TRUE(PumpUntil([&] { return RemoteListCount(list) == 1; }, 10000));

    RemoteListSelect(list, 0);
    PostMessageA(result, WM_COMMAND, kReturnError, 0);
    HWND question = WaitForVisibleWindow("#32770", "Confirmation", 10000);
    ASSERT_NE(question, nullptr) << run.Trace();
    EXPECT_EQ(ItemText(question, 0xFFFF), "Message will be returned with an error \"user unknown\". Continue?");
    PostMessageA(question, WM_COMMAND, IDYES, 0);
    EXPECT_TRUE(PumpUntil([&] { return MailFixtureCountMessages(servers, returnTo) == 1; }, 30000)) << run.Trace();
    EXPECT_TRUE(run.WaitTrace("user unknown report: 0x0", 20000)) << run.Trace();
    const std::vector<std::string> arrived = MailFixtureMessages(servers, returnTo);
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_NE(arrived[0].find("\r\nTo: <" + returnTo + "@sender.example>\r\n"), std::string::npos) << arrived[0];
    EXPECT_NE(arrived[0].find("\r\nSubject: Offer\r\n"), std::string::npos) << arrived[0];

    // The returned message is marked for deletion: closing asks first.
    PostMessageA(result, WM_COMMAND, IDCANCEL, 0);
    question = WaitForVisibleWindow("#32770", "Pigeonwatch", 10000);
    ASSERT_NE(question, nullptr) << run.Trace();
    EXPECT_EQ(ItemText(question, 0xFFFF), "Some messages will be deleted.\n Are you sure?");
    PostMessageA(question, WM_COMMAND, IDYES, 0);
    EXPECT_TRUE(run.WaitTrace("result window closed", 10000)) << run.Trace();
    HWND main = FindWindowA("Pigeonwatch", "Pigeonwatch");
    ASSERT_NE(main, nullptr);
    Quit(main);
    EXPECT_EQ(run.WaitExit(20000), 0u) << run.Trace();
}

}  // namespace
