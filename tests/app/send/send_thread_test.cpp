// The send thread behind its progress dialog, driven from the test's thread
// as a user would: the dialog's lines, dial-up around the send (with the
// stand-in of the remote access library, which holds dialling or hanging up
// while the test looks), Cancel during the greeting and "Please wait...", a
// send that fails before the dialog is up, the hand-over of a running send
// at shutdown; and the account's credentials with the password prompt.
#include <winsock2.h>  // before windows.h, which the program's headers include

#include "app/engine/dialup.h"
#include "app/resources/resource_ids.h"
#include "app/send/send_job.h"
#include "app/settings/dialup_settings.h"
#include "common/fixed_text.h"
#include "support/dialog_driver.h"
#include "support/ras_stand_in_control.h"
#include "support/scripted_peer.h"
#include "support/window_waits.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kProgressTitle[] = "Send Mail Progress...";

// The stand-in's dialling and hanging up, in the order the program called them.
std::vector<std::string> Calls()
{
    std::vector<std::string> calls;
    for (const std::string& call : StandInReadList("Calls")) {
        if (call.compare(0, 8, "RasDialA") == 0 || call.compare(0, 10, "RasHangUpA") == 0)
            calls.push_back(call.substr(0, call.find(' ')));
    }
    return calls;
}

// An event that the stand-in waits for while dialling or hanging up.
struct Hold {
    std::string name;
    HANDLE event;
    explicit Hold(const char* value)
        : name("pw-send-hold-" + std::string(value) + "-" + std::to_string(GetCurrentProcessId())),
          event(CreateEventA(nullptr, TRUE, FALSE, name.c_str()))
    {
        StandInWriteText(value, name);
    }
    ~Hold()
    {
        SetEvent(event);
        CloseHandle(event);
    }
    void Release() { SetEvent(event); }
};

// The send progress dialog of the thread whose first line is first.
HWND WaitForProgress(const DialogThread& thread, const std::string& first)
{
    HWND found = nullptr;
    PumpUntil(
        [&] {
            HWND dialog = thread.VisibleWindow(kProgressTitle);
            if (dialog != nullptr && GetText(dialog, IDC_PROGRESS_TITLE) == first)
                found = dialog;
            return found != nullptr;
        },
        20000);
    return found;
}

// Replies for a whole send of a raw message without login.
std::vector<PeerStep> WholeSend()
{
    std::vector<PeerStep> steps{Send("220 mail.example.org\r\n")};
    for (const char* reply : {"250 hello\r\n", "250 sender ok\r\n", "250 recipient ok\r\n", "354 go on\r\n"}) {
        steps.push_back(ReadLine());
        steps.push_back(Send(reply));
    }
    steps.push_back(ReadUntil("\r\n.\r\n"));
    steps.push_back(Send("250 queued\r\n"));
    steps.push_back(Silence());
    return steps;
}
const char kWholeSendSent[] = "HELO client.example\r\nMAIL FROM:<me@x.org>\r\nRCPT TO:<you@x.org>\r\nDATA\r\n"
                              "Subject: t\r\n\r\nbody\r\n\r\n.\r\nQUIT\r\n";

SendJob* RawJob(uint16_t port)
{
    SendJob* job = NewSendJob();
    job->port = port;
    job->timeout = 20;
    job->mode = SendModeRaw;
    SetJobText(&job->server, "127.0.0.1");
    SetJobText(&job->heloName, "client.example");
    SetJobText(&job->fromAddress, "me@x.org");
    SetJobText(&job->to, "you@x.org");
    SetJobText(&job->replyTo, "Subject: t\r\n\r\nbody");
    return job;
}

bool g_shuttingDown = false;

class SendThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(DialUpAvailable()) << "the stand-in rasapi32.dll is not loaded (WINEDLLOVERRIDES=rasapi32=n)";
        StandInReset();
        StandInWriteList("Entries", {"Office"});
        StandInWriteList("Calls", {});
        g_shuttingDown = false;
        SetSendShutdownQuery([] { return g_shuttingDown; });
    }
    void TearDown() override
    {
        DialupSettingsRecord* dialup = DialupSettings();
        dialup->UseAutoDial = 0;
        free(dialup->DialUpEntry);
        dialup->DialUpEntry = nullptr;
        DialUpForget();
        SetSendShutdownQuery(nullptr);
        StandInReset();
    }
    // Dial "Office" before a send and hang up after it.
    void DialAround()
    {
        DialupSettingsRecord* dialup = DialupSettings();
        dialup->UseAutoDial = 1;
        dialup->UseAutoHangUp = 1;
        dialup->DialUpEntry = DuplicateText("Office");
    }
};

// The dialog names the server and shows the thread's progress; the line is
// dialled before the send and hung up after it; the dialog closes by itself.
TEST_F(SendThreadTest, TheDialogShowsTheSendAroundWhichTheLineIsDialledAndHungUp)
{
    DialAround();
    Hold dialling("DialHold");
    ScriptedPeer peer({WholeSend()});
    SendJob* job = RawJob(peer.Port());
    StatusCode result = 0xFFFFFFFF;
    DialogThread thread([&] { result = SendAndWait(nullptr, job); });

    HWND dialog = WaitForProgress(thread, "127.0.0.1");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return GetText(dialog, IDC_PROGRESS_STATUS) == "Dialing..."; }, 20000))
        << GetText(dialog, IDC_PROGRESS_STATUS);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDCANCEL)));
    dialling.Release();

    ASSERT_TRUE(thread.Join(30000));
    EXPECT_EQ(result, ST_OK);
    EXPECT_EQ(job->result, ST_OK);
    EXPECT_STREQ(job->errorText, "");
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(peer.Transcript(), kWholeSendSent);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"RasDialA", "RasHangUpA"}));
    ReleaseSendJob(job);
}

// Cancel while the server has not greeted: the session ends with a socket
// error, and while the thread still hangs up the dialog says "Please
// wait..." until the thread is gone.
TEST_F(SendThreadTest, CancelDuringTheGreetingAbortsAndPleaseWaitStaysUntilTheThreadEnds)
{
    DialAround();
    Hold hangingUp("HangUpHold");
    ScriptedPeer peer({{Silence()}});
    SendJob* job = RawJob(peer.Port());
    StatusCode result = 0xFFFFFFFF;
    DialogThread thread([&] { result = SendAndWait(nullptr, job); });

    HWND dialog = WaitForProgress(thread, "127.0.0.1");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(peer.WaitUntilSilent());
    Click(dialog, IDCANCEL);

    HWND waiting = WaitForProgress(thread, "Please wait...");
    ASSERT_NE(waiting, nullptr) << "no \"Please wait...\" while the thread hangs up";
    EXPECT_FALSE(IsWindow(dialog));
    hangingUp.Release();
    ASSERT_TRUE(thread.Join(30000));
    EXPECT_FALSE(IsWindow(waiting));
    EXPECT_EQ(result, ST_SERVER_ERROR);
    EXPECT_EQ(job->result, ST_SERVER_ERROR);
    EXPECT_STREQ(job->errorText, "Software caused connection abort");
    EXPECT_EQ(peer.Transcript(), "");
    EXPECT_EQ(Calls(), (std::vector<std::string>{"RasDialA", "RasHangUpA"}));
    ReleaseSendJob(job);
}

// A refused connection ends the send at once, before or while the dialog
// opens: the dialog ends by itself all the same.
TEST_F(SendThreadTest, ASendThatFailsAtOnceClosesItsDialogWithoutCancel)
{
    uint16_t port = 0;
    closesocket(SOCKET(ListenOnLoopback(1, &port)));
    for (int round = 0; round < 5; ++round) {
        SendJob* job = RawJob(port);
        StatusCode result = 0xFFFFFFFF;
        DialogThread thread([&] { result = SendAndWait(nullptr, job); });
        if (!thread.Join(20000)) {
            ADD_FAILURE() << "the dialog waited for Cancel";
            if (HWND stuck = thread.VisibleWindow(kProgressTitle))
                Click(stuck, IDCANCEL);
            thread.Join(20000);
        }
        EXPECT_EQ(result, ST_SERVER_ERROR);
        EXPECT_STREQ(job->errorText, "Connection refused");
        ReleaseSendJob(job);
    }
}

// At shutdown the waiter gives up and hands the send over to its thread: the
// caller releases the job as usual, and the thread still sends it whole.
TEST_F(SendThreadTest, AtShutdownARunningSendIsHandedOverAndStillSendsItsJob)
{
    DialAround();
    Hold dialling("DialHold");
    ScriptedPeer peer({WholeSend()});
    StatusCode result = 0xFFFFFFFF;
    std::string errorText;
    std::vector<char*> scribbles;
    DialogThread thread([&] {
        SendJob* job = RawJob(peer.Port());
        result = SendAndWait(nullptr, job);
        errorText = job->errorText;
        ReleaseSendJob(job);
        MSG quit;
        PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
        // Whatever the job held, if it were freed, is written over now.
        for (int i = 0; i < 2000; ++i) {
            size_t size = 1 + size_t(i % 64);
            char* block = static_cast<char*>(malloc(size));
            memset(block, 'X', size);
            scribbles.push_back(block);
        }
    });
    HWND dialog = WaitForProgress(thread, "127.0.0.1");
    ASSERT_NE(dialog, nullptr);
    // The program shuts down: its message loop ends, the dialog with it.
    g_shuttingDown = true;
    PostThreadMessageA(thread.Id(), WM_QUIT, 0, 0);
    ASSERT_TRUE(thread.Join(30000));
    EXPECT_EQ(result, ST_SERVER_ERROR);
    EXPECT_EQ(errorText, "Pigeonwatch is closing while the message is being sent; it may not have been sent.");

    dialling.Release();
    EXPECT_EQ(peer.Transcript(), kWholeSendSent);
    for (char* block : scribbles)
        free(block);
}

struct Credentials {
    const char* name;
    uint8_t secured;
    const char* sendLogin;
    const char* sendPassword;
    uint32_t sendKind;
    const char* checkLogin;
    const char* checkPassword;
    uint32_t checkKind;
    bool mayAsk;
    std::vector<const char*> answers;  // typed into the prompts, in turn ("" cancels)
    StatusCode status;
    const char* login;     // "<none>": no login
    const char* password;  // "<none>": no password
    const char* kept;      // the account's password afterwards ("<none>": none)
};

void PrintTo(const Credentials& c, std::ostream* out)
{
    *out << c.name;
}

class FillSendAccountTest : public ::testing::TestWithParam<Credentials> {};

std::string Shown(const char* text)
{
    return text != nullptr ? text : "<none>";
}

// The account's credentials by SendSecured and the password's kind; a
// password not stored is asked for, and an "Ask Once" answer is kept.
TEST_P(FillSendAccountTest, CredentialsComeFromTheAccountOrThePrompt)
{
    const Credentials& c = GetParam();
    Account* account = AccountCreate();
    SetOwnedText(&account->SendServer, "smtp.example.org");
    account->SendPort = 587;
    account->SendTmout = 45;
    account->SendSecured = c.secured;
    SetOwnedText(&account->SendLogin, c.sendLogin);
    if (c.sendLogin != nullptr && c.sendLogin[0] == '\0')
        account->SendLogin = static_cast<char*>(calloc(1, 1));
    SetOwnedText(&account->SendPswd, c.sendPassword);
    account->SendPswdType = c.sendKind;
    SetOwnedText(&account->ChkLogin, c.checkLogin);
    SetOwnedText(&account->ChkPswd, c.checkPassword);
    account->ChkPswdType = c.checkKind;

    // Twice: an "Ask Once" answer is not asked for again.
    size_t asked = 0;
    for (int round = 0; round < 2; ++round) {
        SendJob* job = NewSendJob();
        StatusCode status = 0xFFFFFFFF;
        DialogThread thread([&] { status = FillSendAccount(job, account, nullptr, c.mayAsk); });
        for (;;) {
            HWND prompt = nullptr;
            ASSERT_TRUE(PumpUntil(
                [&] { return thread.Ended() || (prompt = thread.VisibleWindow("Pigeonwatch Password Prompt")); },
                20000));
            if (prompt == nullptr)
                break;
            ASSERT_LT(asked, c.answers.size()) << "asked once more";
            EXPECT_EQ(GetText(prompt, IDC_PASSWORD_LOGIN), Shown(c.secured == 2 ? c.checkLogin : c.sendLogin));
            const char* typed = c.answers[asked++];
            SetText(prompt, IDC_PASSWORD_EDIT, typed);
            Click(prompt, typed[0] != '\0' ? IDOK : IDCANCEL);
            ASSERT_TRUE(PumpUntil([&] { return !IsWindow(prompt); }, 20000));
        }
        thread.Join();
        EXPECT_EQ(status, c.status) << "round " << round;
        if (status == ST_OK) {
            EXPECT_STREQ(job->server, "smtp.example.org");
            EXPECT_EQ(job->port, 587);
            EXPECT_EQ(job->timeout, 45u);
            EXPECT_EQ(Shown(job->login), c.login) << "round " << round;
            EXPECT_EQ(Shown(job->password), c.password != nullptr ? c.password : c.answers[size_t(round)])
                << "round " << round;
        }
        ReleaseSendJob(job);
    }
    EXPECT_EQ(asked, c.answers.size());
    EXPECT_EQ(Shown(c.secured == 2 ? account->ChkPswd : account->SendPswd), c.kept);
    AccountRelease(account);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FillSendAccountTest,
    ::testing::Values(
        Credentials{"NoLogin", 0, "sl", "sp", 0, "cl", "cp", 0, true, {}, ST_OK, "<none>", "<none>", "sp"},
        Credentials{"OwnLoginSaved", 1, "sl", "sp", 0, "cl", "cp", 0, true, {}, ST_OK, "sl", "sp", "sp"},
        Credentials{"IncomingLoginSaved", 2, "sl", "sp", 0, "cl", "cp", 0, true, {}, ST_OK, "cl", "cp", "cp"},
        Credentials{"OwnLoginMissing", 1, nullptr, nullptr, 0, "cl", "cp", 0, true, {}, ST_OK, "<none>", "<none>",
                    "<none>"},
        Credentials{"EmptyLogin", 1, "", "sp", 0, nullptr, nullptr, 0, true, {}, ST_OK, "", "sp", "sp"},
        Credentials{"AskOnceKeepsTheAnswer", 1, "sl", nullptr, 1, "cl", "cp", 0, true, {"typed"}, ST_OK, "sl",
                    "typed", "typed"},
        Credentials{"IncomingAskOnce", 2, "sl", "sp", 0, "cl", nullptr, 1, true, {"typed"}, ST_OK, "cl", "typed",
                    "typed"},
        Credentials{"AskEachTime", 1, "sl", nullptr, 2, "cl", "cp", 0, true, {"first", "second"}, ST_OK, "sl",
                    nullptr, "<none>"},
        Credentials{"NeverAskedWhenDetached", 1, "sl", nullptr, 1, "cl", "cp", 0, false, {}, ST_NOT_READY, "", "",
                    "<none>"},
        Credentials{"CancelledPrompt", 1, "sl", nullptr, 2, "cl", "cp", 0, true, {"", ""}, ST_CANCELLED, "", "",
                    "<none>"}),
    [](const ::testing::TestParamInfo<Credentials>& info) { return info.param.name; });

}  // namespace
