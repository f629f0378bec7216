// The compose window sending for real: to Dovecot's submission service,
// which relays into the test users' mailboxes, where the test reads what
// arrived. A new message with an attachment, sent and sent again; a forward
// with the attachments it took over; a reply from the preview to its
// Reply-To and copies; a send that fails; a password that is not stored;
// a server whose certificate the user is asked to trust.
#include "app/send/compose_window.h"

#include "app/engine/mail_records.h"
#include "app/mime/mime_message.h"
#include "app/resources/resource_ids.h"
#include "app/settings/account_list.h"
#include "app/settings/global_settings.h"
#include "app/settings/profiles.h"
#include "common/fixed_text.h"
#include "common/mime_codecs.h"
#include "compose_driver.h"
#include "support/dialog_driver.h"
#include "support/mail_fixture.h"
#include "support/registry_keys.h"
#include "support/test_files.h"
#include "support/window_waits.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Lines that begin with dots (a lone one among them), 8-bit text and no
// line break at the end: the text arrives as typed.
const char kText[] = "First line\r\n.hidden starts with a dot\r\n.\r\n..two dots\r\n\xC4\xE0\xED\xED\xFB\xE5\r\nlast";
// The box every successful send shows; the tests compare the recorded box's text with it.
const char kSent[] = "Message has been sent successfully.";

// The text between after and the next until (both left out).
std::string Between(const std::string& text, const std::string& after, const std::string& until)
{
    // The search for until starts where after ends. For example Between("a[x]b", "[", "]") finds
    // "[" at 1, moves to 2, finds "]" at 3 and returns substr(2, 1), "x". If a delimiter is
    // missing, the result is a marker such as "<] missing>" rather than an empty string, so a
    // failed expectation names what was absent.
    size_t start = text.find(after);
    if (start == std::string::npos)
        return "<" + after + " missing>";
    start += after.size();
    const size_t end = text.find(until, start);
    return end == std::string::npos ? "<" + until + " missing>" : text.substr(start, end - start);
}

// An attachment as it arrived, decoded.
std::string Attachment(const std::string& message, const std::string& name)
{
    // The encoded body is taken to start after the line that ends with the part's filename
    // parameter and the blank line after it. It ends at the blank line before the next
    // "--boundary_" delimiter, so the filename must close the part's last header line.
    const std::string base64 = Between(message, "filename=\"" + name + "\"\r\n\r\n", "\r\n\r\n--boundary_");
    unsigned char* bytes = nullptr;
    // A negative length means decoding failed, and the attachment then counts as empty; bytes is
    // freed either way, and free of a null pointer does nothing.
    const long length = Base64Decode(base64.c_str(), ptrdiff_t(base64.size()), &bytes);
    std::string decoded = length >= 0 ? std::string(reinterpret_cast<char*>(bytes), size_t(length)) : "";
    free(bytes);
    return decoded;
}

// Keeps the header block up to and including the CRLF that ends its last line, with one more CRLF
// in front. Every header line, the first included, then sits between "\r\n" and "\r\n", so a
// search for "\r\nFrom: ...\r\n" matches only whole lines. For "A: 1\r\n\r\nbody" the blank line
// is at 4, substr(0, 6) keeps "A: 1\r\n", and the result is "\r\nA: 1\r\n".
std::string Header(const std::string& message)
{
    return "\r\n" + message.substr(0, message.find("\r\n\r\n") + 2);
}

// The servers and the four users are set up once for the whole suite. Each test then gets a fresh
// profile in its own temp folder, with one account, "Work", that sends as the sender user.
class ComposeSendTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A failed load returns early and leaves the port at 0 and the names empty; SetUp then
        // stops each test and reports loadError.
        if (!MailFixtureLoad(&servers, &loadError) || servers.submissionPort == 0)
            return;
        sender = MailFixtureNewUser(servers, "csfrom", "sender-pw");
        to = MailFixtureNewUser(servers, "csto", "to-pw");
        cc = MailFixtureNewUser(servers, "cscc", "cc-pw");
        bcc = MailFixtureNewUser(servers, "csbcc", "bcc-pw");
    }
    void SetUp() override
    {
        ASSERT_NE(servers.submissionPort, 0) << loadError << " (or the fixture has no submission service)";
        ASSERT_FALSE(sender.empty() || to.empty() || cc.empty() || bcc.empty());
        ASSERT_EQ(ActivateProfile(folder.File("Send.pwpf").c_str()), ST_OK);
        ASSERT_EQ(AddAccount("Work", &account), ST_OK);
        SetOwnedText(&account->FullUserName, "Ann Sender");
        SetOwnedText(&account->Email, (sender + "@example.org").c_str());
        SetOwnedText(&account->ReplyAdr, "replies@example.org");
        SetOwnedText(&account->SendServer, "127.0.0.1");
        account->SendPort = servers.submissionPort;
        account->SendTmout = 20;
        account->SendSecured = 1;
        SetOwnedText(&account->SendLogin, sender.c_str());
        SetOwnedText(&account->SendPswd, "sender-pw");
        // With no confirmation asked, closing a window whose text changed raises no save question
        // that the recorder would need an answer for.
        GlobalSettingsBlock()->ConfirmReplySave = 0;
    }
    void TearDown() override
    {
        composer.reset();
        DeactivateProfile();
    }
    void Open(std::function<void()> open)
    {
        composer = std::make_unique<ComposeThread>(std::move(open));
        window = composer->Window();
        ASSERT_NE(window, nullptr);
    }
    // Send, as the button does; the next message shown (with the answers
    // queued before) comes back.
    ShownMessage Send()
    {
        // Posting rather than sending leaves the test thread free to pump while the send runs. The
        // first box recorded after the count is returned, which is the "already sent" question
        // when one is asked. On a time-out after 60000 ms, a result whose text reads "<nothing
        // shown>" makes the text expectations fail.
        const size_t before = recorder.Messages().size();
        PostMessageA(window, WM_COMMAND, IDC_COMPOSE_SEND, 0);
        if (!PumpUntil([&] { return recorder.Messages().size() > before; }, 60000))
            return ShownMessage{0, "", "<nothing shown>"};
        return recorder.Messages()[before];
    }
    // Arrivals are looked up by subject, so the process ID keeps this run's mail apart from mail
    // that other runs left in the same mailboxes.
    std::string Subject(const char* what) const
    {
        return std::string(what) + " " + std::to_string(GetCurrentProcessId());
    }

    static MailServers servers;
    static std::string loadError;
    static std::string sender, to, cc, bcc;  // users of the server
    TempFolder folder;
    MessageRecorder recorder;
    Account* account = nullptr;
    std::unique_ptr<ComposeThread> composer;
    HWND window = nullptr;
};
MailServers ComposeSendTest::servers;
std::string ComposeSendTest::loadError;
std::string ComposeSendTest::sender, ComposeSendTest::to, ComposeSendTest::cc, ComposeSendTest::bcc;

TEST_F(ComposeSendTest, AMessageArrivesAsTypedAndSendingAgainAsksFirst)
{
    // 7 is odd, so (i * 7) & 0xFF runs through all 256 byte values every 256 steps, zero, CR and
    // LF included; i = 37 gives 259 & 0xFF = 3.
    std::string bytes;
    for (int i = 0; i < 3000; ++i)
        bytes += char((i * 7) & 0xFF);
    const std::string file = folder.File("data.bin");
    WriteWholeFile(file, bytes);
    const std::string subject = Subject("Composed");

    // No entry, no message and false as the last argument open a blank new message for the Work
    // account.
    Open([] { OpenComposeWindow("Work", nullptr, nullptr, 0, false); });
    SetText(window, IDC_COMPOSE_TO, ("\"To User\" <" + to + "@example.org>").c_str());
    SetText(window, IDC_COMPOSE_CC, (cc + "@example.org").c_str());
    SetText(window, IDC_COMPOSE_BCC, (bcc + "@example.org").c_str());
    SetText(window, IDC_COMPOSE_SUBJECT, subject.c_str());
    SetText(window, IDC_COMPOSE_TEXT, kText);
    composer->ChooseFile(window, IDC_COMPOSE_ATTACH, "Open file", file);

    const ShownMessage sent = Send();
    EXPECT_EQ(sent.text, kSent);
    EXPECT_EQ(sent.title, "Pigeonwatch");
    EXPECT_EQ(sent.style & MB_ICONMASK, UINT(MB_ICONINFORMATION));
    EXPECT_EQ(GetText(window, IDC_COMPOSE_SEND), "Send Again");

    std::vector<std::string> arrived = MailFixtureArrived(servers, to, subject);
    ASSERT_EQ(arrived.size(), 1u);
    const std::string header = Header(arrived[0]);
    EXPECT_NE(header.find("\r\nFrom: \"Ann Sender\" <" + sender + "@example.org>\r\n"), std::string::npos) << header;
    EXPECT_NE(header.find("\r\nReply-To: replies@example.org\r\n"), std::string::npos) << header;
    EXPECT_NE(header.find("\r\nTo: \"To User\" <" + to + "@example.org>\r\n"), std::string::npos) << header;
    EXPECT_NE(header.find("\r\nCc: " + cc + "@example.org\r\n"), std::string::npos) << header;
    // The Bcc user receives the mail (checked below), yet its name must appear nowhere in the
    // header.
    EXPECT_EQ(header.find(bcc), std::string::npos) << header;
    // The text must come through byte for byte: the lines that start with a dot survive the SMTP
    // transfer unchanged, and the text, which has no final line break, is followed by exactly one
    // CRLF before the boundary.
    EXPECT_EQ(Between(arrived[0], "Content-Transfer-Encoding: 8bit\r\n\r\n", "\r\n--boundary_"), kText);
    EXPECT_EQ(Attachment(arrived[0], "data.bin"), bytes);
    EXPECT_EQ(MailFixtureArrived(servers, cc, subject).size(), 1u);
    EXPECT_EQ(MailFixtureArrived(servers, bcc, subject).size(), 1u);

    // Asked first: No sends nothing (nothing is started), Yes sends the same
    // message with its attachment again.
    recorder.Answer(IDNO);
    // With No queued, the box Send returns is the question itself.
    const ShownMessage asked = Send();
    EXPECT_EQ(asked.text, "The message was already sent.\nWould you like to send it again?");
    EXPECT_EQ(asked.style & (MB_TYPEMASK | MB_ICONMASK), UINT(MB_YESNO | MB_ICONQUESTION));
    // A sent message returns only after the window's thread has handled it, so that thread has
    // finished with the No before the mailbox is checked.
    SendMessageA(window, WM_NULL, 0, 0);
    EXPECT_EQ(MailFixtureArrived(servers, to, subject).size(), 1u);
    recorder.Answer(IDYES);
    // This returns the question answered Yes. The send it starts shows a fourth box, after sent,
    // asked and asked.
    Send();
    EXPECT_TRUE(PumpUntil([&] { return recorder.Messages().size() == 4; }, 60000));
    EXPECT_EQ(recorder.Messages().back().text, kSent);
    arrived = MailFixtureArrived(servers, to, subject);
    ASSERT_EQ(arrived.size(), 2u);
    EXPECT_EQ(Attachment(arrived[1], "data.bin"), bytes);
    EXPECT_EQ(Between(arrived[1], "Content-Transfer-Encoding: 8bit\r\n\r\n", "\r\n--boundary_"), kText);
    EXPECT_TRUE(composer->Close());
}

TEST_F(ComposeSendTest, AForwardSendsTheAttachmentsItTookOver)
{
    const std::string subject = Subject("Forwarded");
    const std::string mail = Crlf("From: Carol <carol@example.com>\nSubject: " + subject +
                                  "\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"mix\"\n\n"
                                  "--mix\nContent-Type: text/plain\n\nSee the files.\n"
                                  "--mix\nContent-Type: application/octet-stream; name=\"data.bin\"\n"
                                  "Content-Transfer-Encoding: base64\n\nAAECAwT/\n"
                                  "--mix\nContent-Type: text/plain; name=\"notes.txt\"\n"
                                  "Content-Transfer-Encoding: quoted-printable\n\ncaf=E9 =3D 1\n"
                                  "--mix--\n");
    Open([mail] {
        // The parsed message is released as soon as the window is open, and the send below still
        // has its text and attachments.
        MimeMessage* message = ParseMessage(mail.c_str(), mail.size());
        OpenComposeWindow("Work", nullptr, message, 0, true);
        ReleaseMessage(message);
    });
    SetText(window, IDC_COMPOSE_TO, (to + "@example.org").c_str());
    EXPECT_EQ(Send().text, kSent);
    const std::vector<std::string> arrived = MailFixtureArrived(servers, to, "FW: " + subject);
    ASSERT_EQ(arrived.size(), 1u);
    // The attachments are decoded and then encoded again for sending, so they arrive as their
    // original bytes: "AAECAwT/" as six bytes, and "=E9" and "=3D" as single bytes.
    EXPECT_EQ(Attachment(arrived[0], "data.bin"), std::string("\x00\x01\x02\x03\x04\xFF", 6));
    EXPECT_EQ(Attachment(arrived[0], "notes.txt"), "caf\xE9 = 1");
    EXPECT_EQ(Between(arrived[0], "Content-Transfer-Encoding: 8bit\r\n\r\n", "\r\n--boundary_"), "See the files.");
    EXPECT_TRUE(composer->Close());
}

TEST_F(ComposeSendTest, AReplyFromThePreviewGoesToItsReplyToAndItsCopies)
{
    const std::string subject = Subject("Question");
    // Reply-To names the to user and Cc names the cc user, and both must receive the reply.
    const std::string mail = Crlf("From: Carol <carol@example.com>\nReply-To: " + to + "@example.org\nCc: " + cc +
                                  "@example.org\nSubject: " + subject + "\n\nWill you come?\n");
    Open([mail] {
        MimeMessage* message = ParseMessage(mail.c_str(), mail.size());
        OpenComposeWindow("Work", nullptr, message, WantPlainText, false);
        ReleaseMessage(message);
    });
    // The typed words land after the quote, below its quoted blank line.
    TypeInto(window, IDC_COMPOSE_TEXT, "\r\nYes.");
    EXPECT_EQ(Send().text, kSent);
    for (const std::string& user : {to, cc}) {
        const std::vector<std::string> arrived = MailFixtureArrived(servers, user, "RE: " + subject);
        ASSERT_EQ(arrived.size(), 1u) << user;
        // The reply has no attachments, so its body runs from the 8bit header's blank line to the
        // next blank line.
        const std::string body = Between(arrived[0], "Content-Transfer-Encoding: 8bit\r\n\r\n", "\r\n\r\n");
        EXPECT_EQ(body, "> Will you come?\r\n> \r\nYes.") << user;
    }
    EXPECT_TRUE(composer->Close());
}

TEST_F(ComposeSendTest, AFailedSendSaysWhyAndKeepsEverythingForTheNextTry)
{
    const std::string subject = Subject("Retried");
    const std::string file = folder.File("kept.txt");
    WriteWholeFile(file, "kept attachment");
    // Changing the first character makes the server refuse the login. The account is read when
    // sending, so setting 's' back later restores "sender-pw" for this same window.
    account->SendPswd[0] = 'X';  // the server refuses the login
    Open([] { OpenComposeWindow("Work", nullptr, nullptr, 0, false); });
    SetText(window, IDC_COMPOSE_TO, (to + "@example.org").c_str());
    SetText(window, IDC_COMPOSE_SUBJECT, subject.c_str());
    SetText(window, IDC_COMPOSE_TEXT, "Text");
    composer->ChooseFile(window, IDC_COMPOSE_ATTACH, "Open file", file);
    const ShownMessage failed = Send();
    EXPECT_EQ(failed.title, "Error");
    EXPECT_EQ(failed.style & MB_ICONMASK, UINT(MB_ICONSTOP));
    // Leaving out the first letter matches the server's reply whatever its case.
    EXPECT_NE(failed.text.find("uthentication failed"), std::string::npos) << failed.text;  // the server's words
    // After a failure the caption stays "&Send", so the next press sends without asking whether to
    // send again.
    EXPECT_EQ(GetText(window, IDC_COMPOSE_SEND), "&Send");
    EXPECT_TRUE(MailFixtureArrived(servers, to, subject).empty());

    // Mended: sent without the "already sent" question, attachment and all.
    account->SendPswd[0] = 's';
    EXPECT_EQ(Send().text, kSent);
    const std::vector<std::string> arrived = MailFixtureArrived(servers, to, subject);
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(Attachment(arrived[0], "kept.txt"), "kept attachment");
    EXPECT_TRUE(composer->Close());
}

TEST_F(ComposeSendTest, APasswordThatIsNotStoredIsAskedForBeforeSending)
{
    const std::string subject = Subject("Asked");
    // The password string is released with free and set to null. Together with the password type
    // that asks every time, this leaves nothing to log in with unless the user is prompted.
    free(account->SendPswd);
    account->SendPswd = nullptr;
    account->SendPswdType = 2;  // asked every time
    Open([] { OpenComposeWindow("Work", nullptr, nullptr, 0, false); });
    SetText(window, IDC_COMPOSE_TO, (to + "@example.org").c_str());
    SetText(window, IDC_COMPOSE_SUBJECT, subject.c_str());

    // Cancelled: nothing is sent and nothing more is said.
    PostMessageA(window, WM_COMMAND, IDC_COMPOSE_SEND, 0);
    HWND prompt = composer->WaitForWindow("Pigeonwatch Password Prompt");
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(GetText(prompt, IDC_PASSWORD_ACCOUNT), "Work");
    EXPECT_EQ(GetText(prompt, IDC_PASSWORD_LOGIN), sender);
    PostMessageA(prompt, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(prompt); }, 10000));
    // A round trip through the window's thread, so any box that the cancelled send shows is
    // recorded before the check.
    SendMessageA(window, WM_NULL, 0, 0);
    EXPECT_TRUE(recorder.Messages().empty());

    const size_t before = recorder.Messages().size();
    PostMessageA(window, WM_COMMAND, IDC_COMPOSE_SEND, 0);
    prompt = composer->WaitForWindow("Pigeonwatch Password Prompt");
    ASSERT_NE(prompt, nullptr);
    SetText(prompt, IDC_PASSWORD_EDIT, "sender-pw");
    PostMessageA(prompt, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(PumpUntil([&] { return recorder.Messages().size() > before; }, 60000));
    EXPECT_EQ(recorder.Messages().back().text, kSent);
    EXPECT_EQ(MailFixtureArrived(servers, to, subject).size(), 1u);
    EXPECT_TRUE(composer->Close());
}

}  // namespace

namespace {

// "Send" for an account whose server shows a certificate from an authority
// nobody trusts brings up the certificate prompt over the send progress
// dialog. "Don't trust" fails the send before the login and stores nothing;
// "Trust this certificate" sends the message and stores the certificate's
// thumbprint in the account and in the profile's key, and that pin alone
// lets the next send through without asking.
TEST_F(ComposeSendTest, AnUntrustedCertificateIsSentToOnlyOnceTheUserTrustsIt)
{
    MailTlsServers tls;
    ASSERT_TRUE(MailFixtureLoadTls(&tls, &loadError)) << loadError;
    SetOwnedText(&account->SendServer, tls.host.c_str());
    account->SendPort = tls.untrusted.startTls;
    account->SendSecurity = SECURITY_START_TLS;
    const std::string subject = Subject("Certificate");
    const std::string thumbprint = MailFixtureTlsThumbprint(tls, "untrusted");
    // The Work account's key in the profile's registry area, whose values are read as "name=value"
    // texts.
    const std::string profileKey = "Software\\Brindor\\Pigeonwatch\\Work";
    auto stored = [&] {
        // "SendTrustedCert=" is 16 characters long, so substr(16) is the stored value.
        for (const std::string& value : RegistryValues(profileKey)) {
            if (value.compare(0, 16, "SendTrustedCert=") == 0)
                return value.substr(16);
        }
        return std::string("<none>");
    };
    Open([] { OpenComposeWindow("Work", nullptr, nullptr, 0, false); });
    SetText(window, IDC_COMPOSE_TO, (to + "@example.org").c_str());
    SetText(window, IDC_COMPOSE_SUBJECT, subject.c_str());
    SetText(window, IDC_COMPOSE_TEXT, "Encrypted");

    // Cancel comes first. It must leave nothing stored, so the prompt appears again for OK;
    // trusting first would store the certificate and skip the second prompt.
    for (int answer : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(answer == IDOK ? "Trust this certificate" : "Don't trust");
        const size_t before = recorder.Messages().size();
        PostMessageA(window, WM_COMMAND, IDC_COMPOSE_SEND, 0);
        // The prompt can appear only after the connection and the STARTTLS handshake have reached
        // the certificate check, hence the longer wait.
        HWND prompt = composer->WaitForWindow("Pigeonwatch: Server Certificate", 30000);
        ASSERT_NE(prompt, nullptr);
        // The prompt is owned by the progress dialog, and a disabled owner shows that the prompt
        // is modal.
        const HWND progress = GetWindow(prompt, GW_OWNER);
        EXPECT_EQ(WindowText(progress), "Send Mail Progress...");
        EXPECT_FALSE(IsWindowEnabled(progress)) << "modal over the progress dialog";
        EXPECT_EQ(GetText(prompt, IDC_CERT_ACCOUNT), "Work");
        EXPECT_EQ(GetText(prompt, IDC_CERT_SERVER), "localhost");
        EXPECT_EQ(GetText(prompt, IDC_CERT_REASON),
                  "The certificate of the server localhost failed its check: certificate not trusted.");
        Click(prompt, answer);
        ASSERT_TRUE(PumpUntil([&] { return recorder.Messages().size() > before; }, 60000));
        const ShownMessage shown = recorder.Messages().back();
        if (answer == IDCANCEL) {
            EXPECT_EQ(shown.title, "Error");
            EXPECT_EQ(shown.text, "certificate not trusted");
            EXPECT_TRUE(MailFixtureArrived(servers, to, subject).empty());
            // No log line with the sender's user name means the refusal came before any login was
            // tried.
            EXPECT_EQ(MailFixtureLogLines(tls.logFile, "user=<" + sender + ">"), "") << "no login was sent";
            EXPECT_EQ(account->SendTrustedCert, nullptr);
            EXPECT_EQ(stored(), "<none>");
        } else {
            EXPECT_EQ(shown.text, kSent);
            EXPECT_EQ(MailFixtureArrived(servers, to, subject).size(), 1u);
            // Trusting stores the thumbprint in the in-memory account and in the registry, and
            // both must equal the fixture's thumbprint.
            ASSERT_NE(account->SendTrustedCert, nullptr);
            EXPECT_EQ(std::string(account->SendTrustedCert), thumbprint);
            EXPECT_EQ(stored(), thumbprint);
        }
    }

    // Pinned: sent again without a question about the certificate.
    recorder.Answer(IDYES);
    PostMessageA(window, WM_COMMAND, IDC_COMPOSE_SEND, 0);
    EXPECT_TRUE(PumpUntil([&] { return recorder.Messages().size() == 4; }, 60000));
    EXPECT_EQ(recorder.Messages().back().text, kSent);
    EXPECT_EQ(MailFixtureArrived(servers, to, subject).size(), 2u);
    EXPECT_TRUE(composer->Close());
}

}  // namespace
