// The SMTP session against the real test servers: Dovecot's submission
// service relaying into the users' mailboxes, directly, through a relay of
// the test's own that narrows the methods the server offers, and through the
// Dante SOCKS 5 proxy. What arrived is read back from the mailbox files, and
// a POP3 check finds it. The "User unknown" report goes the same way, behind
// its progress dialog.
#include <winsock2.h>  // before windows.h, which the program's headers include

#include "app/engine/mail_records.h"
#include "app/engine/net_connection.h"
#include "app/engine/pop3_session.h"
#include "app/engine/session_seams.h"
#include "app/mime/mime_composer.h"
#include "app/send/send_job.h"
#include "app/send/smtp_session.h"
#include "app/send/user_unknown.h"
#include "common/fixed_text.h"
#include "common/mime_codecs.h"
#include "support/dialog_driver.h"
#include "support/mail_fixture.h"
#include "support/scripted_peer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// A relay between the client and the submission service that shows the
// client only one authentication method: the server's "250-AUTH" line is
// rewritten on its way. One connection, then it ends.
class NarrowingRelay {
public:
    // Starts Winsock for this object's sockets, opens a loopback listener whose port ends up in
    // port_ for Port(), and only then starts the thread. Run() blocks in accept, so the listener
    // must exist before the thread does.
    NarrowingRelay(uint16_t serverPort, const std::string& method) : serverPort_(serverPort), method_(method)
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        listener_ = SOCKET(ListenOnLoopback(1, &port_));
        thread_ = std::thread([this] { Run(); });
    }
    // Closing the listener first makes an accept still waiting in the thread fail, so Run returns
    // and the join can finish. The WSACleanup here pairs with the constructor's WSAStartup.
    ~NarrowingRelay()
    {
        closesocket(listener_);
        thread_.join();
        WSACleanup();
    }
    uint16_t Port() const { return port_; }

private:
    // Serves exactly one client. If the connect to the submission port fails, both sockets are
    // closed and the client sees the connection end with no greeting.
    void Run()
    {
        SOCKET client = accept(listener_, nullptr, nullptr);
        if (client == INVALID_SOCKET)
            return;
        SOCKET server = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(serverPort_);
        if (connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            Relay(client, server);
        closesocket(server);
        closesocket(client);
    }

    // Copies bytes in both directions until either side closes, a recv or send fails, or a send is
    // short. Client bytes go to the server unchanged. Server bytes are held until they end with a
    // line break, and only then rewritten and passed on.
    void Relay(SOCKET client, SOCKET server)
    {
        std::string fromServer;
        char chunk[65536];
        for (;;) {
            fd_set ready;
            FD_ZERO(&ready);
            FD_SET(client, &ready);
            FD_SET(server, &ready);
            // With no timeout, select waits until one side has data or closes. Winsock ignores the
            // first argument, so 0 is fine.
            if (select(0, &ready, nullptr, nullptr, nullptr) <= 0)
                return;
            if (FD_ISSET(client, &ready)) {
                int got = recv(client, chunk, sizeof chunk, 0);
                if (got <= 0 || send(server, chunk, got, 0) != got)
                    return;
            }
            if (FD_ISSET(server, &ready)) {
                int got = recv(server, chunk, sizeof chunk, 0);
                if (got <= 0)
                    return;
                fromServer.append(chunk, size_t(got));
                // Whole lines only, so that the AUTH line is seen whole.
                size_t end = fromServer.rfind("\r\n");
                if (end == std::string::npos)
                    continue;
                std::string lines = fromServer.substr(0, end + 2);
                fromServer.erase(0, end + 2);
                // Only the first "250-AUTH " line is rewritten, from its keyword to its line end.
                // "250-AUTH CRAM-MD5 LOGIN PLAIN" with method_ "LOGIN" becomes "250-AUTH LOGIN". A
                // final "250 AUTH" line (with a blank, not a dash) passes through untouched.
                size_t at = lines.find("250-AUTH ");
                if (at != std::string::npos) {
                    size_t lineEnd = lines.find("\r\n", at);
                    lines.replace(at, lineEnd - at, "250-AUTH " + method_);
                }
                if (send(client, lines.data(), int(lines.size()), 0) != int(lines.size()))
                    return;
            }
        }
    }

    uint16_t serverPort_;
    std::string method_;
    SOCKET listener_;
    uint16_t port_ = 0;
    std::thread thread_;
};

// Everything before the blank line that ends a message's header, keeping the last header line's
// CRLF, so searches for "\r\nName: value\r\n" also match the last field.
std::string HeaderBlock(const std::string& message)
{
    return message.substr(0, message.find("\r\n\r\n") + 2);
}

// The text between after and the next until (both excluded).
std::string Between(const std::string& text, const std::string& after, const std::string& until)
{
    // Instead of throwing, a missing marker yields a text like "<until missing>", which can never
    // equal the expected value, so the failing EXPECT prints which marker was absent.
    size_t start = text.find(after);
    if (start == std::string::npos)
        return "<" + after + " missing>";
    start += after.size();
    size_t end = text.find(until, start);
    return end == std::string::npos ? "<" + until + " missing>" : text.substr(start, end - start);
}

// A negative length from Base64Decode means failure and gives "". The buffer is freed either way,
// and freeing a null pointer is a no-op.
std::string Decoded(const std::string& base64)
{
    unsigned char* bytes = nullptr;
    long length = Base64Decode(base64.c_str(), ptrdiff_t(base64.size()), &bytes);
    std::string result = length >= 0 ? std::string(reinterpret_cast<char*>(bytes), size_t(length)) : "";
    free(bytes);
    return result;
}

// The first message that arrived for user with the subject, or "".
std::string Arrived(const MailServers& servers, const std::string& user, const std::string& subject)
{
    // Reads the user's mailbox files through the fixture. Each test uses a subject of its own, so
    // the first match is that test's message even though the users are shared.
    const std::vector<std::string> found = MailFixtureArrived(servers, user, subject);
    return found.empty() ? "" : found.front();
}

// The users are created once for the whole suite and shared by every test in it, so each test
// tells its messages apart by subject.
struct SmtpServerTest : ::testing::Test {
    static MailServers servers;
    static std::string loadError;
    static std::string sender, to, cc, bcc;  // users of the server

    static void SetUpTestSuite()
    {
        // When the fixture can't be loaded, or has no submission service, the port is forced to 0.
        // Each test's SetUp then stops at its first assertion and prints loadError, rather than
        // every test failing on its own.
        if (!MailFixtureLoad(&servers, &loadError) || servers.submissionPort == 0) {
            servers.submissionPort = 0;
            return;
        }
        sender = MailFixtureNewUser(servers, "smtpfrom", "sender-pw");
        to = MailFixtureNewUser(servers, "smtpto", "to-pw");
        cc = MailFixtureNewUser(servers, "smtpcc", "cc-pw");
        bcc = MailFixtureNewUser(servers, "smtpbcc", "bcc-pw");
    }

    void SetUp() override
    {
        // ASSERT in SetUp ends the test before its body runs, so no session is started against a
        // missing server.
        ASSERT_NE(servers.submissionPort, 0) << loadError << " (or the fixture has no submission service)";
        ASSERT_FALSE(sender.empty() || to.empty() || cc.empty() || bcc.empty());
    }
};
MailServers SmtpServerTest::servers;
std::string SmtpServerTest::loadError;
std::string SmtpServerTest::sender, SmtpServerTest::to, SmtpServerTest::cc, SmtpServerTest::bcc;

// Lines that begin with dots (a lone one among them), a line that a server
// would not take as the end, 8-bit text and no line break at the end.
const char kText[] = "First line\r\n.hidden starts with a dot\r\n.\r\n..two dots\r\n\xC4\xE0\xED\xED\xFB\xE5\r\nlast";

// One row per way of reaching the server. The relay row forces the login method, and the SOCKS row
// checks the proxy's log as well as the delivery.
struct RoundTrip {
    const char* name;
    const char* method;  // what the narrowing relay offers; null: no relay
    bool socks;          // through the SOCKS 5 proxy
    const char* logged;  // the method the server's log names
};

class SmtpRoundTrip : public SmtpServerTest, public ::testing::WithParamInterface<RoundTrip> {};

// Sends one composed message with text and attachment to To, Cc and Bcc. It then checks the stored
// copy's header fields, that the text and attachment come back byte for byte, the method in the
// server log and, for the SOCKS row, the proxy log.
TEST_P(SmtpRoundTrip, TheMessageArrivesWithItsHeaderTextAndAttachmentAsSent)
{
    const RoundTrip& row = GetParam();
    const std::string subject = std::string("Round trip ") + row.name;
    std::string bytes;
    // 7 and 256 share no factor, so i*7 mod 256 runs through all 256 byte values every 256 steps.
    // The 3000 bytes therefore hold NUL, CR, LF and dot bytes that the attachment's encoding must
    // carry unchanged.
    for (int i = 0; i < 3000; ++i)
        bytes += char((i * 7) & 0xFF);

    MimeMessage* message = NewComposedMessage();
    ASSERT_NE(message, nullptr);
    ASSERT_EQ(SetComposedText(message, kText, nullptr), ST_OK);
    ASSERT_EQ(AddAttachment(message, bytes.data(), bytes.size(), "C:\\files\\data.bin", nullptr), ST_OK);

    SendJob* job = NewSendJob();
    ASSERT_NE(job, nullptr);
    job->port = servers.submissionPort;
    job->timeout = 20;
    job->mode = SendModeComposed;
    job->message = message;
    std::unique_ptr<NarrowingRelay> relay;
    if (row.method != nullptr) {
        // The relay is built only for rows with a method, and the job is pointed at the relay's
        // port instead of the server's. The unique_ptr keeps it alive until the test ends, after
        // the session has used its one connection.
        relay.reset(new NarrowingRelay(servers.submissionPort, row.method));
        job->port = relay->Port();
    }
    if (row.socks) {
        SetJobText(&job->proxyServer, "127.0.0.1");
        // The top byte is 5 and the low 16 bits hold the proxy's port; the relay field stays
        // untouched in this row.
        job->proxyParam = 0x05000000u | servers.socksPort;
    }
    SetJobText(&job->server, "127.0.0.1");
    SetJobText(&job->heloName, "client.example.org");
    SetJobText(&job->login, sender.c_str());
    SetJobText(&job->password, "sender-pw");
    SetJobText(&job->fromName, "Ann Sender");
    SetJobText(&job->fromAddress, (sender + "@example.org").c_str());
    SetJobText(&job->replyTo, "replies@example.org");
    SetJobText(&job->to, ("\"To User\" <" + to + "@example.org>").c_str());
    SetJobText(&job->cc, (cc + "@example.org").c_str());
    SetJobText(&job->bcc, (bcc + "@example.org").c_str());
    SetJobText(&job->subject, subject.c_str());

    NetConnection* connection = NetConnectionCreate();
    char error[kSendErrorCapacity] = "";
    // The session is run to the end and every object is released before the first ASSERT, so a
    // failed send still frees the job, message and connection. The error text goes into the
    // failure message.
    int result = RunSmtpSession(job, connection, error, sizeof error, nullptr, 0);
    NetConnectionRelease(connection);
    ReleaseSendJob(job);
    ReleaseComposedMessage(message);
    ASSERT_EQ(result, 0) << error;

    const std::string arrived = Arrived(servers, to, subject);
    ASSERT_FALSE(arrived.empty()) << "nothing arrived for " << to;
    const std::string header = HeaderBlock(arrived);
    EXPECT_NE(header.find("\r\nFrom: \"Ann Sender\" <" + sender + "@example.org>\r\n"), std::string::npos) << header;
    EXPECT_NE(header.find("\r\nReply-To: replies@example.org\r\n"), std::string::npos) << header;
    EXPECT_NE(header.find("\r\nTo: \"To User\" <" + to + "@example.org>\r\n"), std::string::npos) << header;
    EXPECT_NE(header.find("\r\nCc: " + cc + "@example.org\r\n"), std::string::npos) << header;
    // Bcc addresses go only into the envelope, never into the header block of any copy.
    EXPECT_EQ(header.find("Bcc"), std::string::npos) << header;
    EXPECT_NE(header.find("\r\nDate: "), std::string::npos) << header;
    EXPECT_NE(header.find("\r\nX-Mailer: Pigeonwatch 6.3\r\n"), std::string::npos) << header;
    // The server writes the EHLO name into its Received line, so finding it there proves which
    // name the client sent.
    EXPECT_NE(header.find("from client.example.org "), std::string::npos) << "the EHLO name: " << header;
    // kText has no final line break, so the CRLF before the boundary belongs to the delimiter.
    // Equality therefore shows the dots were unstuffed, the 8-bit bytes were kept and no line
    // break was added to the text.
    EXPECT_EQ(Between(arrived, "Content-Transfer-Encoding: 8bit\r\n\r\n", "\r\n--boundary_"), kText);
    EXPECT_EQ(Decoded(Between(arrived, "filename=\"data.bin\"\r\n\r\n", "\r\n\r\n--boundary_")), bytes);

    // The copies went to Cc and Bcc too, and the Bcc list stayed out of them.
    EXPECT_NE(Arrived(servers, cc, subject), "");
    const std::string blind = Arrived(servers, bcc, subject);
    EXPECT_NE(blind, "");
    // The Bcc recipient's own copy must not name them in its header either.
    EXPECT_EQ(HeaderBlock(blind).find(bcc), std::string::npos) << HeaderBlock(blind);

    const std::string logins = MailFixtureLogLines(servers.pop3LogFile, "user=<" + sender + ">");
    // The CRAM-MD5 rows use no relay. With the server's full list of methods, the session is
    // expected to choose CRAM-MD5 itself.
    EXPECT_NE(logins.find(std::string("method=") + row.logged), std::string::npos) << logins;
    if (row.socks) {
        EXPECT_NE(MailFixtureLogLines(servers.socksLogFile, std::to_string(servers.submissionPort)).find("pass(2)"),
                  std::string::npos);
    }
}

// The name lambda turns each row's name into its test name, for example
// Methods/SmtpRoundTrip.TheMessage...Sent/Login.
INSTANTIATE_TEST_SUITE_P(Methods, SmtpRoundTrip,
                         ::testing::Values(RoundTrip{"CramMd5", nullptr, false, "CRAM-MD5"},
                                           RoundTrip{"Login", "LOGIN", false, "LOGIN"},
                                           RoundTrip{"Plain", "PLAIN", false, "PLAIN"},
                                           RoundTrip{"Socks5", nullptr, true, "CRAM-MD5"}),
                         [](const ::testing::TestParamInfo<RoundTrip>& info) { return info.param.name; });

// Sent in raw mode and then checked for with POP3: the check lists it.
TEST_F(SmtpServerTest, ARawMessageSentIsFoundByAPop3Check)
{
    // A user of its own, so the POP3 check below finds exactly this one message.
    const std::string user = MailFixtureNewUser(servers, "smtpcheck", "check-pw");
    ASSERT_FALSE(user.empty());
    SendJob* job = NewSendJob();
    job->port = servers.submissionPort;
    job->timeout = 20;
    // In raw mode the replyTo field carries the whole message text, header and body, as BaseJob in
    // the session tests also shows.
    job->mode = SendModeRaw;
    SetJobText(&job->server, "127.0.0.1");
    SetJobText(&job->login, sender.c_str());
    SetJobText(&job->password, "sender-pw");
    SetJobText(&job->fromAddress, (sender + "@example.org").c_str());
    SetJobText(&job->to, (user + "@example.org").c_str());
    // The lone "." line in the body would end DATA early unless it is dot-stuffed. The last check
    // of this test finds it back in the mailbox as a single dot.
    SetJobText(&job->replyTo, "From: raw@example.org\r\nSubject: Raw and checked\r\n\r\n.\r\nbody\r\n");
    NetConnection* connection = NetConnectionCreate();
    char error[kSendErrorCapacity] = "";
    int result = RunSmtpSession(job, connection, error, sizeof error, nullptr, 0);
    NetConnectionRelease(connection);
    ReleaseSendJob(job);
    ASSERT_EQ(result, 0) << error;

    SetSessionSeams(nullptr);
    Account* account = AccountCreate();
    SetOwnedText(&account->ChkServer, servers.pop3Host.c_str());
    account->ChkPort = servers.pop3Port;
    account->ChkTmout = 10;
    SetOwnedText(&account->ChkLogin, user.c_str());
    SetOwnedText(&account->ChkPswd, "check-pw");
    // Pop3Session is run between SessionRunBegin and SessionRunEnd, with no seams set, as the real
    // program would run it.
    SessionRunBegin();
    CheckRequest request = {};
    request.Account = account;
    StatusCode checked = Pop3Session(&request, nullptr);
    SessionRunEnd();
    EXPECT_EQ(checked, ST_OK);
    // The mailbox was empty before the send, so exactly one entry is expected, and its subject
    // comes from the raw header.
    ASSERT_EQ(MailboxCount(account->Mailbox), 1u);
    EXPECT_STREQ(MailboxEntryAt(account->Mailbox, 0)->Subject, "Raw and checked");
    AccountRelease(account);
    EXPECT_NE(Arrived(servers, user, "Raw and checked").find("\r\n\r\n.\r\nbody\r\n"), std::string::npos);
}

// The report for a message as the POP3 server returned its header goes back
// to its Return-Path, from the mail system of the account's domain, which
// the EHLO names; the returned header is in its last part as it was.
TEST_F(SmtpServerTest, AUserUnknownReportGoesBackToTheReturnPath)
{
    const std::string returnTo = MailFixtureNewUser(servers, "smtpbounce", "bounce-pw");
    ASSERT_FALSE(returnTo.empty());
    Account* account = AccountCreate();
    SetOwnedText(&account->Email, "bob@example.com");
    SetOwnedText(&account->SendServer, "127.0.0.1");
    account->SendPort = servers.submissionPort;
    account->SendTmout = 20;
    account->SendSecured = 1;
    SetOwnedText(&account->SendLogin, sender.c_str());
    SetOwnedText(&account->SendPswd, "sender-pw");
    const std::string header = "Return-Path: <" + returnTo + "@example.net>\r\n"
                               "Received: from relay.example.net (relay [10.0.0.1]) by mx.example.com;"
                               " Tue, 10 Dec 2002 13:59:00 -0500\r\n"
                               "From: Offers <offers@example.net>\r\nSubject: Cheap offer\r\n\r\n";
    // Shaped like a POP3 reply to TOP with no body lines: +OK, the header, then the terminating
    // dot.
    const std::string topReply = "+OK\r\n" + header + ".\r\n";

    // The thread only assigns result when ReturnUserUnknown returns. This start value is not
    // ST_OK, so a thread that never assigns it fails the assertion below.
    StatusCode result = 0xFFFFFFFF;
    // The report runs on a dialog thread because it opens a progress dialog; the join fails the
    // test if it does not end in time.
    DialogThread thread([&] { result = ReturnUserUnknown(nullptr, account, topReply.c_str(), false); });
    ASSERT_TRUE(thread.Join(30000));
    ASSERT_EQ(result, ST_OK);

    const std::string report = Arrived(servers, returnTo, "Returned mail: User unknown");
    ASSERT_FALSE(report.empty());
    const std::string reportHeader = HeaderBlock(report);
    EXPECT_NE(reportHeader.find("\r\nFrom: Mail Delivery Subsystem <MAILER-DAEMON@example.com>\r\n"),
              std::string::npos) << reportHeader;
    EXPECT_NE(reportHeader.find("\r\nTo: <" + returnTo + "@example.net>\r\n"), std::string::npos) << reportHeader;
    // The server's Received line names example.com, so that domain was sent as the EHLO name.
    EXPECT_NE(reportHeader.find("Received: from example.com "), std::string::npos) << reportHeader;
    // The reporting MTA is taken from the first "from" host in the returned header's Received
    // field, here relay.example.net.
    EXPECT_NE(report.find("\r\nReceived-From-MTA: DNS; relay.example.net\r\n"), std::string::npos) << report;
    // The returned header must appear unchanged as the last part's body, directly before the next
    // boundary.
    EXPECT_NE(report.find("Content-Type: message/partial\r\n\r\n" + header + "\r\n--"), std::string::npos)
        << report;
    EXPECT_NE(MailFixtureLogLines(servers.sinkLogFile, "to " + returnTo + " ").find("from MAILER-DAEMON@example.com"),
              std::string::npos);
    AccountRelease(account);
}

// Refused before anything is sent: nothing arrives, and no dialog opens.
TEST_F(SmtpServerTest, AReportThatCannotBeMadeSendsNothing)
{
    const std::string returnTo = MailFixtureNewUser(servers, "smtpnobounce", "bounce-pw");
    ASSERT_FALSE(returnTo.empty());
    const std::string text = "+OK\r\nReturn-Path: <" + returnTo + "@example.net>\r\nSubject: s\r\n\r\n.\r\n";
    // Each case is checked for the status ReturnUserUnknown returns without sending anything.
    // Whether a dialog opens is not checked here.
    struct Case {
        const char* name;
        const char* email;
        uint32_t passwordKind;
        bool detached;
        const char* text;  // null: the text above
        StatusCode status;
    } cases[] = {
        {"an address without at sign", "bob", 0, false, nullptr, ST_NOT_READY},
        {"no sender", "bob@example.com", 0, false, "+OK\r\nSubject: s\r\n\r\n.\r\n", ST_NOT_FOUND},
        {"a sender with a line feed", "bob@example.com", 0, false,
         "+OK\r\nFrom: =?us-ascii?Q?a@b.org=0ABcc:_c@d.org?=\r\n\r\n.\r\n", ST_BAD_ARGUMENT},
        {"a password to ask for, detached", "bob@example.com", 2, true, nullptr, ST_NOT_READY},
    };
    for (const Case& c : cases) {
        Account* account = AccountCreate();
        SetOwnedText(&account->Email, c.email);
        SetOwnedText(&account->SendServer, "127.0.0.1");
        account->SendPort = servers.submissionPort;
        account->SendSecured = 1;
        SetOwnedText(&account->SendLogin, sender.c_str());
        // Paired with detached true, this kind is the case named "a password to ask for", and the
        // call must refuse it instead of prompting.
        account->SendPswdType = c.passwordKind;
        EXPECT_EQ(ReturnUserUnknown(nullptr, account, c.text != nullptr ? c.text : text.c_str(), c.detached),
                  c.status)
            << c.name;
        AccountRelease(account);
    }
    // A freshly created account has no send server set; a null reply text is refused before
    // anything else is checked.
    Account* account = AccountCreate();
    EXPECT_EQ(ReturnUserUnknown(nullptr, account, text.c_str(), true), ST_NOT_READY) << "no SMTP server";
    EXPECT_EQ(ReturnUserUnknown(nullptr, account, nullptr, true), ST_BAD_ARGUMENT);
    AccountRelease(account);
    // The returnTo user is fresh, so any delivery in any case above would make this count nonzero.
    EXPECT_EQ(MailFixtureCountMessages(servers, returnTo), 0);
}

}  // namespace
